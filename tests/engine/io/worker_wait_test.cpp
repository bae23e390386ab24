// Waiting for every worker part: what headless fixed-step runs do between
// frames so that they repeat exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../core/test_support.h"
#include "engine/io/worker_pool.h"

namespace engine::io {
namespace {

class WorkerWaitTest : public test::EngineTest {};

TEST_F(WorkerWaitTest, EveryStartedWorkerPartHasEndedAndTheirResultsComeAtTheNextPoll) {
  std::atomic<int> worked{0};
  int delivered = 0;
  for (int i = 0; i < 12; ++i) {  // more jobs than workers: some still queued
    RunAsync(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          ++worked;
        },
        [&] { ++delivered; });
  }
  WaitForWorkers();
  EXPECT_EQ(worked.load(), 12);
  EXPECT_EQ(delivered, 0);  // main-thread parts wait for the poll
  EXPECT_EQ(Poll(), 12);
  EXPECT_EQ(delivered, 12);
  EXPECT_EQ(PendingCount(), 0);
  WaitForWorkers();  // nothing left: returns at once
  EXPECT_EQ(Poll(), 0);
}

TEST_F(WorkerWaitTest, AJobAlreadyDeliveredIsNotWaitedFor) {
  int delivered = 0;
  auto job = RunAsync([] {}, [&] { ++delivered; });
  job->Wait();
  EXPECT_EQ(delivered, 1);
  WaitForWorkers();
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace engine::io
