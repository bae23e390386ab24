// Frame timing: target frame rate, frame count, delta time and real time.
//
// Two clocks: the fixed-step clock (headless runs and tests) advances the
// simulated real time by exactly 1 / target frame rate each frame, so runs are
// repeatable; the wall clock measures real time between frames (live runs).
// Main thread only, but for TimeForOtherThreads.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

enum class ClockMode { FixedStep, Wall };

namespace Application {
void SetTargetFrameRate(int fps);
int TargetFrameRate();
void SetClockMode(ClockMode mode);
ClockMode Clock();

// The number of the frame being run (1 for the first frame; 0 before any).
int32_t FrameCount();
// Seconds between the start of the previous frame and this one.
float DeltaTime();
// Seconds since start-up, at the start of the current frame.
double RealtimeSinceStartup();

// The module clock as another thread sees it now, in the seconds of
// RealtimeSinceStartup: on the fixed-step clock the start of the frame that
// runs or ran last (so runs repeat exactly); on the wall clock that time plus
// the wall time passed since (standing still while paused). Published
// atomically; any thread.
double TimeForOtherThreads();

// The app package root: a folder on desktop, the APK on Android.
void SetDataPath(std::string path);
const std::string& DataPath();

// Advances the clock to the next frame; called by the player loop. A frame's
// step is never longer than MaxDeltaTime, so a stall (a slow frame, a
// debugger stop) does not make every timer and tween jump at once.
void BeginFrame();

// The longest step of one frame in seconds (default 0.1); 0 or less: no cap.
void SetMaxDeltaTime(double seconds);
double MaxDeltaTime();

// The app went to the background: no frames run until Resume. The time in
// between is left out of the clock: the first frame after Resume steps by
// the wall time outside the pause only. Calling either twice changes nothing.
void Pause();
void Resume();
bool Paused();
// Back to the state at start-up (frame 0, time 0, not paused, the default
// step cap); tests and module resets.
void ResetClock();
}  // namespace Application

}  // namespace engine
