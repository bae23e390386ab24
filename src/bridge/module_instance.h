// The one module a host runs: settings checked, renderer and runtime started
// together, frames and touches passed on. Shared by the C API and the JNI
// entry points. Main thread.
#pragma once

#include <string>

#include "engine/render/graphics.h"
#include "root/ModuleRuntime.h"

namespace tavo::bridge {

struct InstanceSettings {
  RuntimeSettings runtime;
  engine::render::RendererKind renderer = engine::render::RendererKind::Gles;
  void* nativeWindow = nullptr;
};

// False, with an error line, for unusable settings, a module already running,
// or a renderer that cannot start.
bool StartInstance(const InstanceSettings& settings);
void StopInstance();
bool InstanceRunning();
void RunInstanceFrame();
// `phase`: 0 began, 1 moved, 2 ended, 3 canceled; (x, y) from the top-left
// corner of the surface.
void DeliverTouch(int fingerId, int phase, float x, float y);

}  // namespace tavo::bridge
