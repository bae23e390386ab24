// 2D textures: RGBA, 8 bits a channel, rows top first, no padding.
//
// Textures come from bundles (pixels stored as they are) or from PNG / JPEG
// file bytes (LoadImage). Image headers are checked against the limits before
// any pixel is decoded, so a small file that declares a huge image is refused
// without allocating it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

enum class TextureWrapMode : uint8_t { Repeat = 0, Clamp = 1, Mirror = 2 };
enum class FilterMode : uint8_t { Point = 0, Bilinear = 1, Trilinear = 2 };

// Largest image LoadImage accepts.
struct TextureLimits {
  int maxWidth = 8192;
  int maxHeight = 8192;
  // width * height.
  int64_t maxPixels = int64_t{8192} * 4096;
};

class Texture2D final : public Asset {
  ENGINE_ASSET(Texture2D)

 public:
  explicit Texture2D(std::string name = {});

  int width() const { return width_; }
  int height() const { return height_; }
  // width * height * 4 bytes, row 0 at the top.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // The bytes of the image held on the CPU.
  size_t CpuBytes() const { return pixels_.size(); }

  // Replaces the image. False (nothing changed) when the sizes do not match:
  // width and height must be at least 1 and rgba.size() == width * height * 4.
  bool SetPixels(int width, int height, std::vector<uint8_t> rgba);

  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  FilterMode filterMode = FilterMode::Bilinear;
  bool mipmaps = true;
  // Linear data (normal, mask maps) rather than sRGB colour.
  bool linear = false;

  // Decodes PNG or JPEG bytes (told apart by their signature) into this
  // texture. On failure the texture is unchanged, `error` (when given)
  // receives the reason, and false is returned; nothing is logged here.
  bool LoadImage(std::span<const uint8_t> bytes, const TextureLimits& limits = {},
                 std::string* error = nullptr);

  std::shared_ptr<Texture2D> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }

  // Same image and sampling settings.
  bool SameData(const Texture2D& other) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine
