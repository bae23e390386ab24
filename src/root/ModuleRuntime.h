// One running module: what a host (the C API, JNI, tavo-host) starts, drives
// frame by frame and stops. One module runs per process at a time: its
// managers are process-wide singletons. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "avatar/FaceLifeSettings.h"
#include "engine/assets/decode_budget.h"

namespace tavo {

struct RuntimeSettings {
  std::string packagePath;  // app package root (bundles under assets/Android/)
  int width = 720;
  int height = 1280;
  bool realtime = false;  // wall clock instead of the fixed-step clock
  // Decoded textures: 64 MiB a texture, 1 GiB held at once unless changed
  // (engine/assets/decode_budget.h).
  engine::DecodeBudget textureBudget;

  // The download cache of bundles and scene files fetched from URLs
  // (engine/io/download_cache.h): its folder, empty for none, and its size
  // limit. A folder that cannot be used leaves the cache off, with a warning.
  std::string downloadCacheFolder;
  uint64_t downloadCacheMaxBytes = uint64_t{256} << 20;

  // The longest step of one frame in seconds (a stall moves the clock by no
  // more); 0: no cap.
  double maxDeltaTime = 0.1;

  FaceLifeSettings faceLife;  // the living faces (each part on by default)
};

namespace ModuleRuntime {
// Registers the built-in scenes and loads the first one. False when a module
// is already running.
bool Start(const RuntimeSettings& settings);
bool Running();
const RuntimeSettings& Settings();
// Runs one frame; nothing while paused (ModuleLifecycle.h).
void RunFrame();
// Quits: every scene and object is destroyed; the module can start again.
void Stop();
}  // namespace ModuleRuntime

}  // namespace tavo
