#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/player_loop.h"
#include "../core/test_support.h"

namespace engine {
namespace {

class InputTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Input::Reset();
  }
};

TEST_F(InputTest, TouchesReadTheirPhaseInTheirFrameThenSettle) {
  Input::InjectTouch(4, TouchPhase::Began, {10, 20});
  EXPECT_EQ(Input::TouchCount(), 1);  // injected for the next frame, already listed
  PlayerLoop::RunFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  PlayerLoop::RunFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::InjectTouch(4, TouchPhase::Moved, {15, 30});
  PlayerLoop::RunFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(5, 10));
  Input::InjectTouch(4, TouchPhase::Ended, {15, 30});
  PlayerLoop::RunFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  PlayerLoop::RunFrame();
  EXPECT_EQ(Input::TouchCount(), 0);
}

// A finger moved in consecutive frames: each frame reads the movement since
// the frame before; several events before one frame add up in that frame.
TEST_F(InputTest, MovesInConsecutiveFramesReadTheirOwnMovement) {
  Input::InjectTouch(0, TouchPhase::Began, {100, 50});
  PlayerLoop::RunFrame();
  for (float x : {110.0f, 120.0f, 130.0f}) {
    Input::InjectTouch(0, TouchPhase::Moved, {x, 50});
    PlayerLoop::RunFrame();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(10, 0)) << x;
  }
  Input::InjectTouch(0, TouchPhase::Moved, {135, 50});
  Input::InjectTouch(0, TouchPhase::Moved, {150, 60});
  PlayerLoop::RunFrame();
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(20, 10));
}

TEST_F(InputTest, EventsForFingersInTheWrongStateAreIgnoredWithAWarning) {
  engine::test::LogCapture log;
  Input::InjectTouch(1, TouchPhase::Moved, {0, 0});
  Input::InjectTouch(1, TouchPhase::Began, {0, 0});
  Input::InjectTouch(1, TouchPhase::Began, {0, 0});
  PlayerLoop::RunFrame();
  EXPECT_EQ(Input::TouchCount(), 1);
  EXPECT_TRUE(log.Contains("W Input: touch 1 is not down; event ignored"));
  EXPECT_TRUE(log.Contains("W Input: touch 1 began while already down; ignored"));
}

TEST_F(InputTest, MouseButtonEdgesLastOneFrame) {
  Input::InjectMouse({5, 6}, true);
  PlayerLoop::RunFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_TRUE(Input::GetMouseButton());
  PlayerLoop::RunFrame();
  EXPECT_FALSE(Input::GetMouseButtonDown());
  EXPECT_TRUE(Input::GetMouseButton());
  Input::InjectMouse({7, 8}, false);
  PlayerLoop::RunFrame();
  EXPECT_TRUE(Input::GetMouseButtonUp());
  EXPECT_EQ(Input::MousePosition(), Vec2(7, 8));
}

TEST_F(InputTest, MouseEventsAtNoPointAreDroppedWithOneWarning) {
  engine::test::LogCapture log;
  const auto linesWith = [&log](std::string_view text) {
    return std::count_if(log.lines.begin(), log.lines.end(),
                         [text](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  Input::InjectMouse({7, 8}, false);
  const float inf = std::numeric_limits<float>::infinity();
  for (const Vec2 nowhere : {Vec2(std::nanf(""), 640), Vec2(inf, inf), Vec2(-inf, 3)}) Input::InjectMouse(nowhere, true);
  PlayerLoop::RunFrame();
  EXPECT_EQ(Input::MousePosition(), Vec2(7, 8));
  EXPECT_FALSE(Input::GetMouseButton()) << "the press at no point is dropped with it";
  EXPECT_EQ(linesWith("W Input: mouse event dropped: (nan, 640) is not a finite position"), 1);
  EXPECT_EQ(linesWith("W Input: mouse event dropped:"), 1) << "one line until a finite event comes";
  Input::InjectMouse({9, 10}, true);
  Input::InjectMouse({inf, 0}, false);
  PlayerLoop::RunFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_EQ(linesWith("W Input: mouse event dropped:"), 2);
}

}  // namespace
}  // namespace engine
