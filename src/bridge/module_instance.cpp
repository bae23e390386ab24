/*
 * Starts and stops the renderer and the module runtime as a pair, so that one is not left running
 * without the other. StartInstance brings up graphics first and then the runtime, and StopInstance
 * goes the opposite way. Whether a module runs is asked of ModuleRuntime; no flag is kept here.
 * Frames go straight to the runtime, and touches are converted to the engine's phases and
 * coordinates on the way to Input.
 */
#include "module_instance.h"

#include "download_cache_setting.h"

#include "engine/check.h"
#include "engine/input/input.h"
#include "engine/log.h"

namespace tavo::bridge {

bool StartInstance(const InstanceSettings& settings) {
  const RuntimeSettings& r = settings.runtime;
  if (r.width < 1 || r.height < 1 || r.width > 8192 || r.height > 8192) {
    return engine::Fail("tavo: the surface size must be 1 to 8192 pixels each way");
  }
  if (ModuleRuntime::Running()) return engine::Fail("tavo: a module is already running in this process");
  engine::render::GraphicsConfig graphics;
  graphics.kind = settings.renderer;
  graphics.width = r.width;
  graphics.height = r.height;
  graphics.nativeWindow = settings.nativeWindow;
  if (!engine::render::Graphics::Init(graphics)) return false;
  RuntimeSettings runtime = r;
  // Works on a copy, because the caller's settings are const and the download cache is set apart
  // from them.
  ApplyDownloadCacheSetting(runtime);
  if (!ModuleRuntime::Start(runtime)) {
    // Graphics is already up here; without this shutdown a failed start would leave it running
    // with no module.
    engine::render::Graphics::Shutdown();
    return false;
  }
  return true;
}

void StopInstance() {
  if (!ModuleRuntime::Running()) return;
  ModuleRuntime::Stop();
  engine::render::Graphics::Shutdown();
  // Drops touches still held, so that a finger down at the stop does not reach the next module.
  engine::Input::Reset();
}

bool InstanceRunning() { return ModuleRuntime::Running(); }

void RunInstanceFrame() { ModuleRuntime::RunFrame(); }

void DeliverTouch(int fingerId, int phase, float x, float y) {
  engine::TouchPhase p;
  switch (phase) {
    case 0:
      p = engine::TouchPhase::Began;
      break;
    case 1:
      p = engine::TouchPhase::Moved;
      break;
    case 2:
      p = engine::TouchPhase::Ended;
      break;
    case 3:
      p = engine::TouchPhase::Canceled;
      break;
    default:
      engine::Log::Error("tavo: unknown touch phase " + std::to_string(phase));
      return;
  }
  // The surface's height now (it may have changed since the start).
  const engine::render::Renderer* renderer = engine::render::Graphics::Current();
  const float height =
      static_cast<float>(renderer != nullptr ? renderer->ScreenHeight() : ModuleRuntime::Settings().height);
  // The engine counts y from the bottom: with a height of 1920, a touch at y 100 from the top is
  // injected at 1820.
  engine::Input::InjectTouch(fingerId, p, engine::Vec2(x, height - y));
}

}  // namespace tavo::bridge
