#include "render/gles/gles_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "render/gles/egl_context.h"

namespace engine::render::gles {

struct GlesRenderer::Impl {
  std::unique_ptr<EglContext> egl;
};

GlesRenderer::GlesRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlesRenderer::~GlesRenderer() = default;

std::unique_ptr<GlesRenderer> GlesRenderer::Create(const GraphicsConfig& config) {
  auto impl = std::make_unique<Impl>();
  impl->egl = config.nativeWindow != nullptr ? EglContext::CreateForWindow(config.nativeWindow)
                                             : EglContext::CreateHeadless(config.width, config.height);
  if (!impl->egl) return nullptr;
  Log::Info("Graphics: " + impl->egl->VersionText() + " on " + impl->egl->RendererName());
  return std::unique_ptr<GlesRenderer>(new GlesRenderer(std::move(impl)));
}

void GlesRenderer::RenderFrame() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, ScreenWidth(), ScreenHeight());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  impl_->egl->SwapBuffers();
}

bool GlesRenderer::ReadBack(Image& out) {
  const int w = ScreenWidth();
  const int h = ScreenHeight();
  out.width = w;
  out.height = h;
  out.rgba.resize(out.ByteSize());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  if (glGetError() != GL_NO_ERROR) {
    Log::Error("Graphics: reading the frame back failed");
    return false;
  }
  // GL rows start at the bottom; the image's at the top.
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = out.rgba.data() + static_cast<size_t>(y) * stride;
    uint8_t* b = out.rgba.data() + static_cast<size_t>(h - 1 - y) * stride;
    std::swap_ranges(a, a + stride, b);
  }
  return true;
}

int GlesRenderer::ScreenWidth() const { return impl_->egl->SurfaceWidth(); }
int GlesRenderer::ScreenHeight() const { return impl_->egl->SurfaceHeight(); }

}  // namespace engine::render::gles
