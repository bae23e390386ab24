#include "engine/application.h"

#include <chrono>

namespace engine::Application {
namespace {

constexpr double kDefaultMaxDelta = 0.1;

struct ClockState {
  int target_fps = 30;
  ClockMode mode = ClockMode::FixedStep;
  int32_t frame = 0;
  float delta = 0.0f;
  double realtime = 0.0;
  std::chrono::steady_clock::time_point last_wall{};
  double max_delta = kDefaultMaxDelta;
  bool paused = false;
  std::chrono::steady_clock::time_point paused_at{};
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
    double step = StepSeconds();
    if (s.max_delta > 0.0 && step > s.max_delta) step = s.max_delta;
    s.delta = static_cast<float>(step);
    s.realtime += step;
  } else {
    const auto now = std::chrono::steady_clock::now();
    double step = s.frame == 0 ? StepSeconds() : std::chrono::duration<double>(now - s.last_wall).count();
    if (s.max_delta > 0.0 && step > s.max_delta) step = s.max_delta;
    s.last_wall = now;
    s.delta = static_cast<float>(step);
    s.realtime += step;
  }
  ++s.frame;
}

void SetMaxDeltaTime(double seconds) { State().max_delta = seconds; }
double MaxDeltaTime() { return State().max_delta; }

void Pause() {
  ClockState& s = State();
  if (s.paused) return;
  s.paused = true;
  s.paused_at = std::chrono::steady_clock::now();
}

void Resume() {
  ClockState& s = State();
  if (!s.paused) return;
  s.paused = false;
  // The wall time spent paused is as if it had not passed.
  s.last_wall += std::chrono::steady_clock::now() - s.paused_at;
}

bool Paused() { return State().paused; }

void ResetClock() {
  ClockState& s = State();
  s.frame = 0;
  s.delta = 0.0f;
  s.realtime = 0.0;
  s.paused = false;
  s.max_delta = kDefaultMaxDelta;
}

}  // namespace engine::Application
