// 2D textures: RGBA, 8 bits a channel, rows top first, no padding.
//
// Textures come from bundles (pixels stored as they are) or from PNG / JPEG
// file bytes (LoadImage). Image headers are checked against the limits before
// any pixel is decoded, so a small file that declares a huge image is refused
// without allocating it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/status.h"

namespace engine {

enum class TextureWrapMode : uint8_t { Repeat = 0, Clamp = 1, Mirror = 2 };
enum class FilterMode : uint8_t { Point = 0, Bilinear = 1, Trilinear = 2 };

// Largest image LoadImage accepts.
struct TextureLimits {
  int maxWidth = 8192;
  int maxHeight = 8192;
  // width * height.
  int64_t maxPixels = int64_t{8192} * 4096;
  // Decoded bytes (width * height * 4): the room the decode budget leaves
  // (decode_budget.h), taken when the picture is asked for.
  uint64_t maxBytes = UINT64_MAX;
};

class Texture2D final : public Asset {
  ENGINE_ASSET(Texture2D)

 public:
  explicit Texture2D(std::string name = {});
  ~Texture2D() override;

  int width() const { return width_; }
  int height() const { return height_; }
  // width * height * 4 bytes, row 0 at the top. Pixels given back with
  // ReleasePixels are read again here first, on the calling thread (main
  // thread); the renderer uses RequestPixels instead.
  const std::vector<uint8_t>& pixels() const;
  // True when the pixels are held now. Pixels given back are read again on a
  // worker (one read at a time), and are back at a later io::Poll(): false
  // until then. Main thread.
  static bool RequestPixels(const std::shared_ptr<Texture2D>& texture);
  // The bytes of the image held on the CPU now (0 while released).
  size_t CpuBytes() const { return pixels_.size(); }
  // Changes with every new image (SetPixels, LoadImage), not when the same
  // image is released and read again: a GPU copy made for one version stays good.
  uint64_t PixelsVersion() const { return version_; }

  // Replaces the image. False (nothing changed) when the sizes do not match:
  // width and height must be at least 1 and rgba.size() == width * height * 4.
  bool SetPixels(int width, int height, std::vector<uint8_t> rgba);
  // Hands the image out (as SetPixels takes it) and leaves the texture empty,
  // 0 x 0. Any thread, for a texture only that thread holds.
  std::vector<uint8_t> TakePixels();

  // Where the current image can be read again (a bundle entry in a mapped
  // file): fills `rgba` with width * height * 4 bytes, false when it cannot.
  // Set after the image; a new image (SetPixels, LoadImage) drops it.
  using PixelSource = std::function<bool(std::vector<uint8_t>& rgba)>;
  void SetPixelSource(PixelSource source);
  // Frees the pixels of every texture that has a source; each reads its own
  // again when next asked for. The bytes freed. Main thread.
  static size_t ReleaseRereadablePixels();
  // The same for this texture alone (the renderer, once its GPU copy is made).
  size_t ReleasePixels();

  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  FilterMode filterMode = FilterMode::Bilinear;
  bool mipmaps = true;
  // Linear data (normal, mask maps) rather than sRGB colour.
  bool linear = false;

  // Decodes PNG or JPEG bytes (told apart by their signature) into this
  // texture, within `limits` and the room the decode budget leaves now
  // (decode_budget.h). On failure the texture is unchanged and the reason is
  // returned; nothing is logged here.
  Status LoadImage(std::span<const uint8_t> bytes, const TextureLimits& limits = {});
  // As LoadImage, within `limits` alone: for a worker, the caller has taken
  // the budget's room (DecodeBudgetRoom) into `limits.maxBytes` on the main
  // thread. Any thread, for a texture only that thread holds.
  Status LoadImageWithin(std::span<const uint8_t> bytes, const TextureLimits& limits);

  std::shared_ptr<Texture2D> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }

  // Same image and sampling settings.
  bool SameData(const Texture2D& other) const;

 private:
  void DropSource();
  // Takes back pixels read again (`read` false: they could not be).
  void TakeBack(std::vector<uint8_t> rgba, bool read) const;

  int width_ = 0;
  int height_ = 0;
  uint64_t version_ = 0;
  // Empty while released (source_ set); read again by pixels().
  mutable std::vector<uint8_t> pixels_;
  mutable bool released_ = false;
  // A worker is reading the released pixels again (RequestPixels).
  bool rereading_ = false;
  PixelSource source_;
};

}  // namespace engine
