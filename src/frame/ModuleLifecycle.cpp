#include "frame/ModuleLifecycle.h"

#include "engine/application.h"
#include "engine/assets/texture2d.h"
#include "engine/memory.h"
#include "engine/render/graphics.h"

namespace tavo::ModuleLifecycle {

void Pause() { engine::Application::Pause(); }
void Resume() { engine::Application::Resume(); }
bool Paused() { return engine::Application::Paused(); }

bool SetSurface(void* nativeWindow, int width, int height) {
  return engine::render::Graphics::SetSurface(nativeWindow, width, height);
}

void SurfaceLost() { engine::render::Graphics::SurfaceLost(); }

void ContextLost() { engine::render::Graphics::LoseContext(); }

void TrimMemory(int level) {
  if (level < kTrimBackground) return;
  // Texture pixels that a bundle file holds too: the GPU has its copy; a new
  // upload reads them again.
  engine::Texture2D::ReleaseRereadablePixels();
  if (!engine::render::Graphics::HasSurface()) engine::render::Graphics::ReleaseGpuObjects();
  engine::ReclaimMemoryNow();
}

}  // namespace tavo::ModuleLifecycle
