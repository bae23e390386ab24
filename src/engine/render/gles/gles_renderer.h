// The OpenGL ES 3.0 renderer.
#pragma once

#include <memory>

#include "engine/render/graphics.h"
#include "engine/render/renderer.h"

namespace engine::render::gles {

class GlesRenderer final : public Renderer {
 public:
  // nullptr, after error lines, when EGL or the ES 3.0 context cannot be had.
  static std::unique_ptr<GlesRenderer> Create(const GraphicsConfig& config);
  ~GlesRenderer() override;

  std::string_view Name() const override { return "gles"; }
  void RenderFrame() override;
  void Finish() override;
  bool ReadBack(Image& out, Layout layout) override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  FrameCounters LastFrameCounters() const override;
  bool SetSurface(void* nativeWindow, int width, int height) override;
  void DropSurface() override;
  bool HasSurface() const override;
  bool RenderOffscreen(Image& out, Layout layout) override;
  void LoseContext() override;
  void ReleaseGpuObjects() override;
  size_t GpuBytes() const override;

 private:
  struct Impl;
  explicit GlesRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render::gles
