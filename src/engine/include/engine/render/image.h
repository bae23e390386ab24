// A CPU image: RGBA, 8 bits a channel, rows top first, no padding.
// Frame read-back fills one; the PNG writer encodes one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::render {

struct Image {
  int width = 0;
  int height = 0;
  // width * height * 4 bytes, row 0 at the top.
  std::vector<uint8_t> rgba;

  bool Empty() const { return width <= 0 || height <= 0; }
  size_t ByteSize() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
  const uint8_t* Pixel(int x, int y) const {
    return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
  uint8_t* Pixel(int x, int y) {
    return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

}  // namespace engine::render
