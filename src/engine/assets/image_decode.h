// PNG and JPEG decoding to RGBA8, with the image size checked from the header
// before any pixel memory is taken. Safe for bytes from outside; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/status.h"

namespace engine::assets {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top first
};

// Decodes PNG or JPEG bytes (by signature), or fails with the reason ("not a
// PNG or JPEG image", "image 9000 x 9000 exceeds the limit 8192 x 8192", the
// decoder's own message).
Result<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, const TextureLimits& limits);

}  // namespace engine::assets
