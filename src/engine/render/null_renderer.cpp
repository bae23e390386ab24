#include "render/null_renderer.h"

namespace engine::render {

bool NullRenderer::ReadBack(Image& out, Layout) {  // black: the usual layout is raw too
  out.width = width_;
  out.height = height_;
  out.rows = RowOrder::TopFirst;
  out.channels = ChannelOrder::Rgba;
  out.rgba.assign(out.ByteSize(), 0);
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

bool NullRenderer::SetSurface(void*, int width, int height) {
  width_ = width;
  height_ = height;
  surface_ = true;
  return true;
}

}  // namespace engine::render
