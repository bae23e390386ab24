// A CPU image: RGBA, 8 bits a channel, rows top first, no padding.
// Frame read-back fills one; the PNG writer encodes one.
#pragma once

#include <algorithm>
#include <utility>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::render {

// How a raw frame read-back lays its pixels out. Images are top first, RGBA;
// a GPU read-back is fastest in the order the GPU keeps the frame (rows from
// the bottom, often BGRA), and is brought into the usual layout off the main
// thread.
enum class RowOrder { TopFirst, BottomFirst };
enum class ChannelOrder { Rgba, Bgra };

struct Image {
  int width = 0;
  int height = 0;
  // width * height * 4 bytes, row 0 at the top, RGBA: unless `rows` and
  // `channels` say otherwise (a raw read-back, see MakeTopFirstRgba).
  std::vector<uint8_t> rgba;
  RowOrder rows = RowOrder::TopFirst;
  ChannelOrder channels = ChannelOrder::Rgba;

  bool Empty() const { return width <= 0 || height <= 0; }
  bool TopFirstRgba() const { return rows == RowOrder::TopFirst && channels == ChannelOrder::Rgba; }
  size_t ByteSize() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
  const uint8_t* Pixel(int x, int y) const {
    return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
  uint8_t* Pixel(int x, int y) {
    return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }

  // Brings a raw read-back into the usual layout, in place.
  void MakeTopFirstRgba() {
    if (channels == ChannelOrder::Bgra) {
      for (size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
      channels = ChannelOrder::Rgba;
    }
    if (rows == RowOrder::BottomFirst) {
      const size_t stride = static_cast<size_t>(width) * 4;
      for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        auto first = rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(top) * stride);
        std::swap_ranges(first, first + static_cast<std::ptrdiff_t>(stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(bottom) * stride));
      }
      rows = RowOrder::TopFirst;
    }
  }
};

}  // namespace engine::render
