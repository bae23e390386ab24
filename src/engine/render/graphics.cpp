#include "engine/render/graphics.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/player_loop.h"
#include "engine/render/capture.h"
#include "render/gles/gles_renderer.h"
#include "render/mesh_deform.h"
#include "render/null_renderer.h"

namespace engine::render::Graphics {
namespace {

struct GraphicsState {
  std::unique_ptr<Renderer> renderer;
  int hook = 0;
  int res_width = 0;
  int res_height = 0;
};

GraphicsState& S() {
  static GraphicsState s;
  return s;
}

void EndOfFrame() {
  auto& s = S();
  if (!s.renderer) return;
  s.renderer->RenderFrame();
  ScreenCapture::ServeFrame();
  MeshDeform::Collect();
}

}  // namespace

bool Init(const GraphicsConfig& config) {
  Shutdown();
  std::unique_ptr<Renderer> r;
  if (config.kind == RendererKind::Null) {
    r = std::make_unique<NullRenderer>(std::max(1, config.width), std::max(1, config.height));
  } else {
    r = gles::GlesRenderer::Create(config);
    if (!r) {
      Log::Error("Graphics: the OpenGL ES renderer could not start; no renderer installed");
      return false;
    }
  }
  auto& s = S();
  s.renderer = std::move(r);
  s.hook = PlayerLoop::AddEndOfFrameHook(EndOfFrame);
  return true;
}

void Shutdown() {
  auto& s = S();
  if (!s.renderer) return;
  // Requests made after the last frame get that frame; then every write ends.
  ScreenCapture::ServeFrame();
  ScreenCapture::Flush();
  PlayerLoop::RemoveEndOfFrameHook(s.hook);
  s.hook = 0;
  s.renderer.reset();
}

Renderer* Current() { return S().renderer.get(); }

void SetResolution(int width, int height) {
  auto& s = S();
  s.res_width = std::max(0, width);
  s.res_height = std::max(0, height);
}

int ResolutionWidth() {
  auto& s = S();
  if (s.res_width <= 0 || !s.renderer) return s.renderer ? s.renderer->ScreenWidth() : s.res_width;
  return std::min(s.res_width, s.renderer->ScreenWidth());
}

int ResolutionHeight() {
  auto& s = S();
  if (s.res_height <= 0 || !s.renderer) return s.renderer ? s.renderer->ScreenHeight() : s.res_height;
  return std::min(s.res_height, s.renderer->ScreenHeight());
}

bool SetSurface(void* nativeWindow, int width, int height) {
  Renderer* r = Current();
  if (r == nullptr) return false;
  if (width < 1 || height < 1 || width > 8192 || height > 8192) {
    Log::Error("Graphics: the surface size must be 1 to 8192 pixels each way");
    return false;
  }
  return r->SetSurface(nativeWindow, width, height);
}

void SurfaceLost() {
  if (Renderer* r = Current()) r->DropSurface();
}

bool HasSurface() {
  Renderer* r = Current();
  return r != nullptr && r->HasSurface();
}

void LoseContext() {
  if (Renderer* r = Current()) r->LoseContext();
}

void ReleaseGpuObjects() {
  if (Renderer* r = Current()) r->ReleaseGpuObjects();
}

size_t GpuBytes() {
  Renderer* r = Current();
  return r != nullptr ? r->GpuBytes() : 0;
}

}  // namespace engine::render::Graphics
