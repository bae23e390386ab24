#include "engine/io/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "../core/test_support.h"

namespace engine::io {
namespace {

// Polls until `done` or a generous deadline; true when done.
template <class F>
bool PollUntil(F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class WorkerPoolTest : public test::EngineTest {};

TEST_F(WorkerPoolTest, ResultsReachTheMainThreadOnlyAtAPoll) {
  const auto main = std::this_thread::get_id();
  std::atomic<bool> worked{false};
  std::thread::id workThread, deliverThread;
  auto job = RunAsync(
      [&] {
        workThread = std::this_thread::get_id();
        worked = true;
      },
      [&] { deliverThread = std::this_thread::get_id(); });
  while (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(job->IsDone());  // finished on the worker, not yet handed over
  ASSERT_TRUE(PollUntil([&] { return job->IsDone(); }));
  EXPECT_NE(workThread, main);
  EXPECT_EQ(deliverThread, main);
  EXPECT_EQ(PendingCount(), 0);
}

TEST_F(WorkerPoolTest, WaitDeliversAtOnceAndTheFrameEndPolls) {
  int delivered = 0;
  auto job = RunAsync([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, [&] { ++delivered; });
  job->Wait();
  EXPECT_TRUE(job->IsDone());
  EXPECT_EQ(delivered, 1);
  Poll();
  EXPECT_EQ(delivered, 1);  // once only

  // No explicit Poll: the end-of-frame hook delivers.
  auto framed = RunAsync([] {}, [&] { ++delivered; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!framed->IsDone() && std::chrono::steady_clock::now() < deadline) PlayerLoop::RunFrame();
  EXPECT_TRUE(framed->IsDone());
  EXPECT_EQ(delivered, 2);
}

TEST_F(WorkerPoolTest, ThrowingPartsAreLoggedAndTheJobStillEnds) {
  test::LogCapture log;
  bool delivered = false;
  auto a = RunAsync([] { throw std::runtime_error("disk gone"); }, [&] { delivered = true; });
  auto b = RunAsync([] {}, [] { throw std::runtime_error("callback failed"); });
  a->Wait();
  b->Wait();
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(log.Contains("E worker job: disk gone"));
  EXPECT_TRUE(log.Contains("E worker job: callback failed"));
}

TEST_F(WorkerPoolTest, ManyJobsEachDeliveredOnce) {
  int delivered = 0;
  std::vector<std::shared_ptr<PendingJob>> jobs;
  for (int i = 0; i < 64; ++i) jobs.push_back(RunAsync([] {}, [&] { ++delivered; }));
  ASSERT_TRUE(PollUntil([&] { return PendingCount() == 0; }));
  EXPECT_EQ(delivered, 64);
}

}  // namespace
}  // namespace engine::io
