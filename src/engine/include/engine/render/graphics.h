// Graphics: the one renderer of the process and its place in the player loop.
//
// Init creates the renderer and adds an end-of-frame hook that draws every
// frame and then serves the screenshots asked for during it (capture.h).
// Main thread only.
#pragma once

#include <cstddef>

#include "engine/render/renderer.h"

namespace engine::render {

enum class RendererKind { Gles, Null };

struct GraphicsConfig {
  RendererKind kind = RendererKind::Gles;
  // The surface size of a headless renderer; a window surface takes its own.
  int width = 720;
  int height = 1280;
  // The host's native window (ANativeWindow* on Android); nullptr: headless.
  void* nativeWindow = nullptr;
};

namespace Graphics {
// Replaces the current renderer. False, with an error line, when the OpenGL ES
// renderer cannot start (no EGL display, no ES 3 context); nothing is installed
// then and a later Init with RendererKind::Null still works.
bool Init(const GraphicsConfig& config);
// Waits for pending screenshot writes, delivers their callbacks, removes the
// hook and destroys the renderer (and every GPU object with it).
void Shutdown();
// The current renderer, or nullptr before Init / after Shutdown.
Renderer* Current();

// The resolution the 3D scene is drawn at; the frame is scaled to the screen
// by the blit pass. 0 x 0 (the default) draws at the screen size. Values are
// clamped to the screen size.
void SetResolution(int width, int height);
int ResolutionWidth();
int ResolutionHeight();

// The app's lifecycle, passed to the current renderer (renderer.h); without
// one they do nothing. A new or resized surface (nativeWindow nullptr: a
// headless one of width x height, each 1 to 8192); false, with an error
// line, for an unusable size or a surface that cannot be made.
bool SetSurface(void* nativeWindow, int width, int height);
// The surface is gone: frames run, nothing is drawn, until SetSurface.
void SurfaceLost();
bool HasSurface();
// Loses the GPU context as a driver does; the next frame draws with a new one.
void LoseContext();
// Frees every GPU object (each comes back when drawn again).
void ReleaseGpuObjects();
size_t GpuBytes();
}  // namespace Graphics

}  // namespace engine::render
