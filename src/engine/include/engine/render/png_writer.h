// PNG encoding with libspng (zlib level 6: on a 720x1280 frame about 30%
// smaller than stb_image_write at about the same speed).
//
// Any thread: the functions touch no engine state except the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace engine::render {

inline constexpr int kPngCompressionLevel = 6;

// Encodes `image` as an 8-bit RGBA PNG into `out` (replaced). False, with an
// error line, for an empty image or an encoder failure; `out` is then empty.
bool EncodePng(const Image& image, std::vector<uint8_t>& out, int level = kPngCompressionLevel);

// Writes `image` to `path` whole or not at all: the bytes go to a temporary
// file beside it, which is renamed into place once complete, so a reader never
// sees a half-written picture and an old file survives a failed write.
// False, with an error line naming the path, on any failure.
bool WritePngFile(const Image& image, const std::string& path);

}  // namespace engine::render
