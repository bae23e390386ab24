#include "render/null_renderer.h"

namespace engine::render {

bool NullRenderer::ReadBack(Image& out) {
  out.width = width_;
  out.height = height_;
  out.rgba.assign(out.ByteSize(), 0);
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

}  // namespace engine::render
