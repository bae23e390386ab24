// The player loop: one call runs one frame on the main thread.
//
// Order within a frame:
//   1. the clock advances (Application::BeginFrame); pending scene loads are
//      done; the host's queued SendMessage calls are delivered (send_message.h);
//   2. Update of every active, enabled component (Start first where it has not
//      run yet), keep-across-loads objects first, then each scene, depth first;
//   3. update hooks (tweens) in the order added, then routines waiting for the next frame, for seconds or for a condition;
//   4. LateUpdate of every active, enabled component;
//   5. routines waiting for the end of the frame, then the end-of-frame hooks
//      (rendering, captures) in the order added;
//   6. objects given to Destroy() are destroyed; freed memory is reclaimed.
// A hook that throws is logged with its type and hook name; the frame goes on.
#pragma once

#include <functional>

namespace engine {

class Component;

namespace PlayerLoop {
void RunFrame();
// Calls OnApplicationQuit on every live component, then unloads every scene.
void Quit();
using FrameHook = std::function<void()>;
// Adds a hook run at the end of every frame; returns its id for removal.
int AddEndOfFrameHook(FrameHook hook);
void RemoveEndOfFrameHook(int id);
// Adds a hook run every frame right after the Update pass.
int AddUpdateHook(FrameHook hook);
void RemoveUpdateHook(int id);
// Registers a routine resumed by the loop (used by Component::StartRoutine).
void AddRoutine(Component* owner, void* coroutine_address);
// Number of routines still running.
int RoutineCount();
}  // namespace PlayerLoop

}  // namespace engine
