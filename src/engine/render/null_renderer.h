// The null renderer: draws nothing; its frame is black, of the screen size.
#pragma once

#include "engine/render/renderer.h"

namespace engine::render {

class NullRenderer final : public Renderer {
 public:
  NullRenderer(int width, int height) : width_(width), height_(height) {}
  std::string_view Name() const override { return "null"; }
  void RenderFrame() override {}
  void Finish() override {}
  bool ReadBack(Image& out, Layout layout) override;
  int ScreenWidth() const override { return width_; }
  int ScreenHeight() const override { return height_; }
  bool SetSurface(void* nativeWindow, int width, int height) override;
  void DropSurface() override { surface_ = false; }
  bool HasSurface() const override { return surface_; }
  bool RenderOffscreen(Image& out, Layout layout) override { return ReadBack(out, layout); }
  void LoseContext() override {}
  void ReleaseGpuObjects() override {}
  size_t GpuBytes() const override { return 0; }

 private:
  int width_;
  int height_;
  bool surface_ = true;
};

}  // namespace engine::render
