// The picture decoding both image targets drive: bytes into a texture with
// the texture limits, as a downloaded or folder texture is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/assets/texture2d.h"

namespace tavo::fuzz {

inline void DecodePicture(const uint8_t* data, size_t size) {
  // Smaller than the module's limits so that the fuzzer's big images stay
  // quick; the checks are the same.
  engine::TextureLimits limits;
  limits.maxWidth = 2048;
  limits.maxHeight = 2048;
  limits.maxPixels = int64_t{2048} * 1024;
  engine::Texture2D texture("fuzz");
  const engine::Status loaded = texture.LoadImage(std::span<const uint8_t>(data, size), limits);
  if (loaded) {
    const size_t expected = static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) * 4;
    if (texture.pixels().size() != expected || texture.width() > limits.maxWidth ||
        texture.height() > limits.maxHeight) {
      __builtin_trap();
    }
  } else if (loaded.Error().empty()) {
    __builtin_trap();  // a refusal always says why
  }
}

}  // namespace tavo::fuzz
