// The module clock as other threads see it (Application::TimeForOtherThreads):
// the fixed-step clock's frame start, the wall clock's time running on between
// frames (and standing still while paused), read from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/application.h"

namespace engine {
namespace {

class ApplicationClock : public ::testing::Test {
 protected:
  void TearDown() override {
    Application::SetClockMode(ClockMode::FixedStep);
    Application::ResetClock();
  }
};

TEST_F(ApplicationClock, FixedStepShowsTheStartOfTheLatestFrame) {
  Application::SetClockMode(ClockMode::FixedStep);
  Application::SetTargetFrameRate(30);
  Application::ResetClock();
  EXPECT_EQ(Application::TimeForOtherThreads(), 0.0);
  for (int i = 0; i < 3; ++i) Application::BeginFrame();
  double seen = -1.0;
  std::thread other([&] { seen = Application::TimeForOtherThreads(); });
  other.join();
  EXPECT_EQ(seen, Application::RealtimeSinceStartup());
  EXPECT_NEAR(seen, 0.1, 1e-12);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Application::TimeForOtherThreads(), seen) << "wall time does not move the fixed-step clock";
  Application::ResetClock();
  EXPECT_EQ(Application::TimeForOtherThreads(), 0.0);
}

TEST_F(ApplicationClock, TheWallClockRunsOnBetweenFrames) {
  Application::SetClockMode(ClockMode::Wall);
  Application::ResetClock();
  Application::BeginFrame();
  const double start = Application::RealtimeSinceStartup();
  double early = -1.0, late = -1.0;
  std::thread other([&] {
    early = Application::TimeForOtherThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    late = Application::TimeForOtherThreads();
  });
  other.join();
  EXPECT_GE(early, start);
  EXPECT_GE(late - early, 0.019);
  Application::BeginFrame();
  EXPECT_GE(Application::RealtimeSinceStartup(), late - 1e-3) << "the next frame starts about where it ran to";
  EXPECT_GE(Application::TimeForOtherThreads(), Application::RealtimeSinceStartup());
}

TEST_F(ApplicationClock, AWallClockPausedStandsStillForOtherThreads) {
  Application::SetClockMode(ClockMode::Wall);
  Application::ResetClock();
  Application::BeginFrame();
  Application::Pause();
  const double paused = Application::TimeForOtherThreads();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Application::TimeForOtherThreads(), paused);
  Application::Resume();
  const double resumed = Application::TimeForOtherThreads();
  EXPECT_GE(resumed, paused);
  EXPECT_LT(resumed - paused, 0.015) << "the paused time is left out";
}

}  // namespace
}  // namespace engine
