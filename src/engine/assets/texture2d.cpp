#include "engine/assets/texture2d.h"

#include <algorithm>

#include "engine/assets/decode_budget.h"
#include "image_decode.h"

namespace engine {

Texture2D::Texture2D(std::string name) : Asset(std::move(name)) {}

Texture2D::~Texture2D() { CountDecodedTextureBytes(-static_cast<int64_t>(pixels_.size())); }

bool Texture2D::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (width < 1 || height < 1) return false;
  if (rgba.size() != static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4) return false;
  width_ = width;
  height_ = height;
  CountDecodedTextureBytes(static_cast<int64_t>(rgba.size()) - static_cast<int64_t>(pixels_.size()));
  pixels_ = std::move(rgba);
  return true;
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes, const TextureLimits& limits, std::string* error) {
  assets::DecodedImage image;
  std::string why;
  TextureLimits within = limits;
  within.maxBytes = std::min(within.maxBytes, DecodeBudgetRoom());
  if (!assets::DecodeImage(bytes, within, image, why)) {
    if (error != nullptr) *error = std::move(why);
    return false;
  }
  return SetPixels(image.width, image.height, std::move(image.rgba));
}

std::shared_ptr<Texture2D> Texture2D::Copy() const {
  auto t = std::make_shared<Texture2D>(Name());
  t->width_ = width_;
  t->height_ = height_;
  t->pixels_ = pixels_;
  CountDecodedTextureBytes(static_cast<int64_t>(t->pixels_.size()));
  t->wrapMode = wrapMode;
  t->filterMode = filterMode;
  t->mipmaps = mipmaps;
  t->linear = linear;
  return t;
}

bool Texture2D::SameData(const Texture2D& o) const {
  return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_ && wrapMode == o.wrapMode &&
         filterMode == o.filterMode && mipmaps == o.mipmaps && linear == o.linear;
}

}  // namespace engine
