/*
 * Checks the event bus in three ways of delivery: fired at once to registered handlers, queued
 * until the next frame step, and timed in milliseconds. The bus is one shared instance, so a test
 * that leaves a handler registered lists it in the fixture, which removes it before the module is
 * torn down. Queued and timed calls arrive while RunFrames steps the loop, so order and due times
 * can be checked frame by frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventMgr.h"
#include "support/module_test.h"

namespace tavo {
namespace {

struct Listener {
  std::vector<std::string> got;
  // any_cast needs the exact type, so an event sent here must carry a std::string and not a char
  // pointer; an event without a parameter is noted as "none".
  void On(std::any p) { got.push_back(p.has_value() ? std::any_cast<std::string>(p) : "none"); }
  void Other(std::any) { got.push_back("other"); }
};

class EventMgrTest : public test::ModuleTest {
 protected:
  void TearDown() override {
    // The listener was a local of the test body and is gone by now, so MESSAGETEXT must not fire
    // before these removals.
    for (auto& h : registered) EventMgr::Instance().UnRegisterEvent(EEventType::MESSAGETEXT, h);
    test::ModuleTest::TearDown();
  }
  EventMgr& bus = EventMgr::Instance();
  // MESSAGETEXT handlers that outlive the test body and are removed afterwards.
  std::vector<HandleEvent> registered;
};

TEST_F(EventMgrTest, HandlerRegisteredTwiceIsCalledTwiceUntilRemovedOnce) {
  Listener l;
  const HandleEvent h(&l, &Listener::On);
  bus.RegisterEvent(EEventType::MESSAGETEXT, h);
  bus.RegisterEvent(EEventType::MESSAGETEXT, h);
  bus.FireEvent(EEventType::MESSAGETEXT, std::string("x"));
  EXPECT_EQ(l.got, (std::vector<std::string>{"x", "x"}));
  bus.UnRegisterEvent(EEventType::MESSAGETEXT, h);
  bus.FireEvent(EEventType::MESSAGETEXT, std::string("y"));
  EXPECT_EQ(l.got, (std::vector<std::string>{"x", "x", "y"}));
  bus.UnRegisterEvent(EEventType::MESSAGETEXT, h);
  // A different method on the same object is a different handler.
  bus.UnRegisterEvent(EEventType::MESSAGETEXT, HandleEvent(&l, &Listener::Other));
  // A handler still registered would add "none" here and bring the count to 4.
  bus.FireEvent(EEventType::MESSAGETEXT);
  EXPECT_EQ(l.got.size(), 3u);
  bus.FireEvent(EEventType::FACECATCH);  // no handlers: nothing happens
}

TEST_F(EventMgrTest, QueuedEventsArriveOnTheNextStepWithPushesFromInsideDeliveredTheSameStep) {
  Listener l;
  const HandleEvent h(&l, &Listener::On);
  bus.RegisterEvent(EEventType::MESSAGETEXT, h);
  registered.push_back(h);
  bus.PushEvent(EEventType::MESSAGETEXT, std::string("queued"));
  // Queued behind "queued"; the event it pushes while running joins the same step and does not
  // wait for another frame.
  bus.PushEvent(HandleEvent::FromCallable([&](std::any) {
    l.got.push_back("direct");
    bus.PushEvent(EEventType::MESSAGETEXT, std::string("from inside"));
  }));
  EXPECT_TRUE(l.got.empty());
  RunFrames(1);
  EXPECT_EQ(l.got, (std::vector<std::string>{"queued", "direct", "from inside"}));
  EXPECT_EQ(bus.PendingEventCount(), 0u);
}

TEST_F(EventMgrTest, TimedCallsFallDueOnTruncatedFrameMilliseconds) {
  std::vector<int> fired;
  auto at = [&](int tag) { return HandleEvent::FromCallable([&fired, tag](std::any) { fired.push_back(tag); }); };
  bus.PushTimeEvent(at(0), {}, 0.0f, false);
  // A frame of 1/30 s counts as 33 ms, so three frames give 99 and the call waits for the fourth;
  // without truncation it would fall due on the third.
  bus.PushTimeEvent(at(100), {}, 100.0f, false);
  RunFrames(1);  // 33 ms counted
  EXPECT_EQ(fired, (std::vector<int>{0}));
  RunFrames(2);  // 99 ms
  EXPECT_EQ(fired, (std::vector<int>{0}));
  RunFrames(1);  // 132 ms
  EXPECT_EQ(fired, (std::vector<int>{0, 100}));
}

TEST_F(EventMgrTest, ClearSameEventReplacesThePendingCallAndIdsAreNeverReused) {
  std::vector<std::string> fired;
  struct Target {
    std::vector<std::string>* out;
    void Fire(std::any p) { out->push_back(std::any_cast<std::string>(p)); }
  } target{&fired};
  const HandleEvent h(&target, &Target::Fire);
  const int32_t first = bus.PushTimeEvent(h, std::string("first"), 10.0f, false);
  // The true flag drops the pending "first". Both calls are due within one 33 ms frame, so a
  // surviving "first" would show in the list below.
  const int32_t second = bus.PushTimeEvent(h, std::string("second"), 10.0f, true);
  EXPECT_GT(second, first);
  // An empty handler is not queued and yields 0 in place of an id.
  EXPECT_EQ(bus.PushTimeEvent(HandleEvent(), {}, 1.0f, false), 0);
  RunFrames(1);
  EXPECT_EQ(fired, (std::vector<std::string>{"second"}));

  const int32_t third = bus.PushTimeEvent(h, std::string("third"), 10.0f, false);
  bus.PopTimeEvent(third);
  bus.PopTimeEvent(9999);  // unknown id: nothing
  RunFrames(1);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_EQ(bus.PendingTimeEventCount(), 0u);
}

}  // namespace
}  // namespace tavo
