/*
 * Checks the main loop's per-frame work: update handlers run by priority, calls put off by a
 * number of frames, and the timers built on top. Each frame is 1/30 s, so expected times turn into
 * frame counts. Handlers note the frame number or the time passed to them, and the tests compare
 * these notes after RunFrames. Where float sums decide the frame, a tolerance of one frame is
 * allowed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/MainLoopScript.h"
#include "core/TimeMgr.h"
#include "support/module_test.h"

namespace tavo {
namespace {

class MainLoopTest : public test::ModuleTest {};

struct Counter {
  std::vector<std::pair<int, float>> calls;
  void Tick(float t) { calls.emplace_back(engine::Application::FrameCount(), t); }
  void Other(float) {}
};

TEST_F(MainLoopTest, SlowerPrioritiesFirstRunOnceTheirPeriodHasGathered) {
  Counter normal, high;
  MainLoopScript::AddUpdateHandler(EUpdatePriority::Normal, UpdateHandler(&normal, &Counter::Tick));
  MainLoopScript::AddUpdateHandler(EUpdatePriority::High, UpdateHandler(&high, &Counter::Tick));
  // 160 frames are about 5.33 s, enough for one run at the 5 s priority and at least four at the 1
  // s priority.
  RunFrames(160);
  ASSERT_FALSE(normal.calls.empty());
  // The first frame finding at least 5 s gathered runs the handlers with that time.
  const auto [frame, gathered] = normal.calls.front();
  EXPECT_GE(gathered, 5.0f);
  // The time passed may exceed 5 s by less than one and a half frames, which shows that the
  // handler is not called late.
  EXPECT_LT(gathered, 5.0f + 1.5f / 30.0f);
  EXPECT_NEAR(frame, 151, 1);
  ASSERT_GE(high.calls.size(), 4u);
  EXPECT_GE(high.calls[0].second, 1.0f);
  // After a run the gathering starts again from 0.
  EXPECT_NEAR(high.calls[1].first - high.calls[0].first, 31, 1);
}

TEST_F(MainLoopTest, SameHandlerOncePerPriorityButUnderTwoPrioritiesTwice) {
  Counter c;
  const UpdateHandler h(&c, &Counter::Tick);
  MainLoopScript::AddUpdateHandler(EUpdatePriority::Realtime, h);
  MainLoopScript::AddUpdateHandler(EUpdatePriority::Realtime, h);
  RunFrames(1);
  EXPECT_EQ(c.calls.size(), 1u);
  EXPECT_FLOAT_EQ(c.calls[0].second, 1.0f / 30.0f);
  MainLoopScript::AddUpdateHandler(EUpdatePriority::High, h);
  RunFrames(32);
  // Realtime accounts for 1 + 32 = 33 calls, so what is left came from High, whose second passes
  // once in 32 frames.
  const auto high_runs = c.calls.size() - 33;
  EXPECT_EQ(high_runs, 1u);
  // One removal takes the handler out of both priorities. The 40 frames that follow are longer
  // than High's period, so a leftover there would be called too.
  MainLoopScript::DelUpdateHandler(h);
  const auto before = c.calls.size();
  RunFrames(40);
  EXPECT_EQ(c.calls.size(), before);
}

TEST_F(MainLoopTest, NextFrameCallsRunWhenDueAndNestedOnesWithDelayZeroRunInTheSameWalk) {
  std::vector<std::pair<std::string, int>> ran;
  // The tag is captured by value because the string passed in may be gone when the call runs,
  // frames later.
  auto record = [&](const std::string& tag) {
    return NextFrameCallHandler::FromCallable([&ran, tag](std::any) { ran.emplace_back(tag, engine::Application::FrameCount()); });
  };
  RunFrames(1);  // the step has recorded frame 1
  // Delays count from the recorded frame 1, so this call is due in frame 1 + 2 = 3 and "outer" in
  // frame 2, although this one was added first. "nested" is added during frame 2 with delay 0, so
  // it is due at once.
  MainLoopScript::AddNextFrameCallHandler(record("delay2"), {}, 2, false);
  MainLoopScript::AddNextFrameCallHandler(
      NextFrameCallHandler::FromCallable([&](std::any) {
        ran.emplace_back("outer", engine::Application::FrameCount());
        MainLoopScript::AddNextFrameCallHandler(record("nested"), {}, 0, false);
      }),
      {}, 1, false);
  RunFrames(3);
  EXPECT_EQ(ran, (std::vector<std::pair<std::string, int>>{{"outer", 2}, {"nested", 2}, {"delay2", 3}}));
}

TEST_F(MainLoopTest, ClearSameCallDropsOnlyTheEarlierPendingCallOfThatFunction) {
  std::vector<int> got;
  struct Target {
    std::vector<int>* out;
    void Call(std::any p) { out->push_back(std::any_cast<int>(p)); }
  } t{&got};
  const NextFrameCallHandler h(&t, &Target::Call);
  MainLoopScript::AddNextFrameCallHandler(h, 1, 1, false);
  MainLoopScript::AddNextFrameCallHandler(h, 2, 1, true);
  // Both calls would be due in the first of these frames; the second frame leaves room for a late
  // one to show.
  RunFrames(2);
  EXPECT_EQ(got, (std::vector<int>{2}));
}

TEST_F(MainLoopTest, AnErrorEndsTheFramesStepsAndIsLogged) {
  test::LogCapture log;
  Counter high;
  MainLoopScript::AddUpdateHandler(EUpdatePriority::Realtime, UpdateHandler::FromCallable([](float) {
    throw std::runtime_error("boom");
  }));
  std::vector<int> nextFrame;
  // With delay 0 this call is due in the very first frame, so only the error thrown before it can
  // keep it from running.
  MainLoopScript::AddNextFrameCallHandler(
      NextFrameCallHandler::FromCallable([&](std::any) { nextFrame.push_back(1); }), {}, 0, false);
  RunFrames(2);
  EXPECT_TRUE(log.Contains("E Tavo: LogError： boom"));
  EXPECT_TRUE(nextFrame.empty());  // the step after the failing one never ran
}

TEST_F(MainLoopTest, TimersTickPerPeriodWithImmediateCallAndCountZeroFiresOnce) {
  TimeMgr& timers = TimeMgr::Instance();
  timers.Init();  // the registries were cleared by the fixture
  std::vector<int64_t> ticks, once;
  // The final true makes a call at registration with the full count, 3; each 0.1 s period then
  // passes the remaining count, 2, 1 and 0. The value travels as int64_t, and any_cast to another
  // integer type would throw.
  const int32_t id = timers.Register(3, 0.1f, HandleEvent::FromCallable([&](std::any p) {
    ticks.push_back(std::any_cast<int64_t>(p));
  }), true);
  timers.Register(0, 0.1f, HandleEvent::FromCallable([&](std::any p) { once.push_back(std::any_cast<int64_t>(p)); }), false);
  EXPECT_EQ(ticks, (std::vector<int64_t>{3}));
  // 20 frames are about 0.67 s, well beyond the three periods needed, so extra ticks would be
  // seen. Both timers remove themselves after the tick that passes 0.
  RunFrames(20);
  EXPECT_EQ(ticks, (std::vector<int64_t>{3, 2, 1, 0}));
  EXPECT_EQ(once, (std::vector<int64_t>{0}));
  timers.UnRegister(id);  // already gone: ignored
  timers.UnRegister(0);
  EXPECT_EQ(timers.TimerCount(), 0u);
}

}  // namespace
}  // namespace tavo
