// Many host threads send while the main loop drains: every message is handled
// once, each thread's in its order. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <thread>

#include "engine/send_message.h"
#include "frame/AppBridge.h"
#include "frame/host_link_support.h"

namespace tavo {
namespace {

enum class Entry { AppToTavo, SendMessage };

class HostMessageStress : public test::HostLinkTest, public ::testing::WithParamInterface<Entry> {};

TEST_P(HostMessageStress, EveryMessageHandledOnceInEachThreadsOrder) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10000;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::string text =
            R"({"messageType":1001,"content":{"url":")" + std::to_string(t) + "-" + std::to_string(i) + R"("}})";
        if (GetParam() == Entry::AppToTavo) {
          handler->AppToTavo(text);
        } else {
          engine::SendMessage("AppMessageHandler", "AppToTavo", text);
        }
      }
      running.fetch_sub(1);
    });
  }
  // The main loop drains while the threads send, then until nothing is left.
  int frames = 0;
  while ((running.load() > 0 || events.got.size() < size_t{kThreads} * kPerThread) && frames < 1000000) {
    RunFrames(1);
    ++frames;
  }
  for (auto& th : threads) th.join();

  ASSERT_EQ(events.got.size(), size_t{kThreads} * kPerThread);
  std::vector<int> next(kThreads, 0);
  for (const std::string& e : events.got) {
    // "load:<thread>-<index>"
    const size_t dash = e.find('-');
    int t = -1, i = -1;
    std::from_chars(e.data() + 5, e.data() + dash, t);
    std::from_chars(e.data() + dash + 1, e.data() + e.size(), i);
    ASSERT_TRUE(t >= 0 && t < kThreads) << e;
    ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
    ++next[t];
  }
  EXPECT_TRUE(Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Entries, HostMessageStress, ::testing::Values(Entry::AppToTavo, Entry::SendMessage),
                         [](const auto& info) { return info.param == Entry::AppToTavo ? "AppToTavo" : "SendMessage"; });

// Face frames from host threads while the main thread re-registers the
// callback: each frame reaches a callback or is dropped, none is torn.
using FaceStress = test::HostLinkTest;

TEST_F(FaceStress, FramesFromHostThreadsWhileTheCallbackIsReRegistered) {
  RunFrames(1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> hosts;
  for (int t = 0; t < 4; ++t) {
    hosts.emplace_back([&, t] {
      const std::string uid = "host" + std::to_string(t);
      while (!stop.load()) transport->DeliverFace(uid, {0.1f, 0.2f, 0.3f}, std::vector<float>(51, 0.5f));
    });
  }
  for (int i = 0; i < 200; ++i) {
    AppBridge::CallAvatarNative([](const std::string& uid, std::vector<float> e, std::vector<float> b) {
      AppMessageHandler::AavtarFaceDrivingData(uid, std::move(e), std::move(b));
    });
    std::shared_ptr<CatchFaceData> last = AppMessageHandler::m_CatchFaceData.load();
    ASSERT_TRUE(last);
    if (!last->userID.empty()) {
      EXPECT_EQ(last->blendShapes.size(), 51u);
      EXPECT_EQ(last->eulerAngles.size(), 3u);
    }
  }
  stop.store(true);
  for (auto& h : hosts) h.join();
}

}  // namespace
}  // namespace tavo
