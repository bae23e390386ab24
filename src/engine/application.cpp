#include "engine/application.h"

#include <algorithm>
#include <atomic>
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

// What TimeForOtherThreads reads: the time of the latest frame start, and on
// the wall clock the steady-clock instant of module time 0 (nanoseconds).
struct PublishedClock {
  std::atomic<double> frameStart{0.0};
  std::atomic<bool> wall{false};
  std::atomic<int64_t> wallZeroNs{0};
};

PublishedClock& Published() {
  static PublishedClock p;
  return p;
}

int64_t SteadyNs(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

void Publish(const ClockState& s, std::chrono::steady_clock::time_point wallNow) {
  PublishedClock& p = Published();
  p.frameStart.store(s.realtime, std::memory_order_release);
  p.wallZeroNs.store(SteadyNs(wallNow) - static_cast<int64_t>(s.realtime * 1e9), std::memory_order_release);
  p.wall.store(s.mode == ClockMode::Wall, std::memory_order_release);
}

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
void SetClockMode(ClockMode mode) {
  State().mode = mode;
  Publish(State(), std::chrono::steady_clock::now());
}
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
  Publish(s, std::chrono::steady_clock::now());
}

double TimeForOtherThreads() {
  const PublishedClock& p = Published();
  if (!p.wall.load(std::memory_order_acquire)) return p.frameStart.load(std::memory_order_acquire);
  const int64_t sinceZero = SteadyNs(std::chrono::steady_clock::now()) - p.wallZeroNs.load(std::memory_order_acquire);
  // Never before the frame that started last.
  return std::max(static_cast<double>(sinceZero) * 1e-9, p.frameStart.load(std::memory_order_acquire));
}

void SetMaxDeltaTime(double seconds) { State().max_delta = seconds; }
double MaxDeltaTime() { return State().max_delta; }

void Pause() {
  ClockState& s = State();
  if (s.paused) return;
  s.paused = true;
  s.paused_at = std::chrono::steady_clock::now();
  // Other threads see the clock stand still while paused.
  Published().wall.store(false, std::memory_order_release);
}

void Resume() {
  ClockState& s = State();
  if (!s.paused) return;
  s.paused = false;
  // The wall time spent paused is as if it had not passed.
  s.last_wall += std::chrono::steady_clock::now() - s.paused_at;
  Publish(s, std::chrono::steady_clock::now());
}

bool Paused() { return State().paused; }

void ResetClock() {
  ClockState& s = State();
  s.frame = 0;
  s.delta = 0.0f;
  s.realtime = 0.0;
  s.paused = false;
  s.max_delta = kDefaultMaxDelta;
  Publish(s, std::chrono::steady_clock::now());
}

}  // namespace engine::Application
