// The clock through stalls and pauses: every step capped, paused time left out.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/application.h"

namespace engine {
namespace {

class Clock : public ::testing::Test {
 protected:
  void SetUp() override { Application::ResetClock(); }
  void TearDown() override {
    Application::ResetClock();
    Application::SetClockMode(ClockMode::FixedStep);
    Application::SetTargetFrameRate(30);
  }
};

TEST_F(Clock, FixedStepsAreCappedUnlessTheCapIsOff) {
  EXPECT_DOUBLE_EQ(Application::MaxDeltaTime(), 0.1);
  Application::SetClockMode(ClockMode::FixedStep);
  Application::SetTargetFrameRate(4);
  Application::BeginFrame();
  EXPECT_FLOAT_EQ(Application::DeltaTime(), 0.1f);
  Application::SetMaxDeltaTime(0.0);
  Application::BeginFrame();
  EXPECT_FLOAT_EQ(Application::DeltaTime(), 0.25f);
  EXPECT_DOUBLE_EQ(Application::RealtimeSinceStartup(), 0.35);
  // A reset brings the default cap back.
  Application::ResetClock();
  EXPECT_DOUBLE_EQ(Application::MaxDeltaTime(), 0.1);
}

TEST_F(Clock, AWallClockStallStepsByTheCapAndAPauseIsLeftOut) {
  Application::SetClockMode(ClockMode::Wall);
  Application::BeginFrame();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  Application::BeginFrame();
  EXPECT_FLOAT_EQ(Application::DeltaTime(), 0.1f);
  // No cap: only the pause keeps the step short.
  Application::SetMaxDeltaTime(0.0);
  Application::Pause();
  Application::Pause();  // twice: one pause
  EXPECT_TRUE(Application::Paused());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Application::Resume();
  Application::Resume();
  EXPECT_FALSE(Application::Paused());
  Application::BeginFrame();
  EXPECT_LT(Application::DeltaTime(), 0.2f);
  EXPECT_LT(Application::RealtimeSinceStartup(), 0.5);
  EXPECT_EQ(Application::FrameCount(), 3);
}

}  // namespace
}  // namespace engine
