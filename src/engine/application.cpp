#include "engine/application.h"

#include <chrono>

namespace engine::Application {
namespace {

struct ClockState {
  int target_fps = 30;
  ClockMode mode = ClockMode::FixedStep;
  int32_t frame = 0;
  float delta = 0.0f;
  double realtime = 0.0;
  std::chrono::steady_clock::time_point last_wall{};
  std::string data_path;
};

ClockState& State() {
  static ClockState s;
  return s;
}

double StepSeconds() {
  const int fps = State().target_fps > 0 ? State().target_fps : 30;
  return 1.0 / fps;
}

}  // namespace

void SetDataPath(std::string path) { State().data_path = std::move(path); }
const std::string& DataPath() { return State().data_path; }

void SetTargetFrameRate(int fps) { State().target_fps = fps; }
int TargetFrameRate() { return State().target_fps; }
void SetClockMode(ClockMode mode) { State().mode = mode; }
ClockMode Clock() { return State().mode; }
int32_t FrameCount() { return State().frame; }
float DeltaTime() { return State().delta; }
double RealtimeSinceStartup() { return State().realtime; }

void BeginFrame() {
  ClockState& s = State();
  if (s.mode == ClockMode::FixedStep) {
    const double step = StepSeconds();
    s.delta = static_cast<float>(step);
    s.realtime += step;
  } else {
    const auto now = std::chrono::steady_clock::now();
    const double step =
        s.frame == 0 ? StepSeconds() : std::chrono::duration<double>(now - s.last_wall).count();
    s.last_wall = now;
    s.delta = static_cast<float>(step);
    s.realtime += step;
  }
  ++s.frame;
}

void ResetClock() {
  ClockState& s = State();
  s.frame = 0;
  s.delta = 0.0f;
  s.realtime = 0.0;
}

}  // namespace engine::Application
