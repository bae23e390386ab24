#include "engine/assets/texture2d.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "engine/assets/decode_budget.h"
#include "engine/io/worker_pool.h"
#include "engine/log.h"
#include "image_decode.h"

namespace engine {
namespace {

// The textures with a pixel source. Sources are set where textures are made,
// on workers too; they are released on the main thread.
struct Rereadable {
  std::mutex mutex;
  std::unordered_set<Texture2D*> textures;
};

Rereadable& R() {
  static Rereadable r;
  return r;
}

}  // namespace

Texture2D::Texture2D(std::string name) : Asset(std::move(name)) {}

// The decode budget counts each texture's size, whether its pixels are held
// or released to be read again.
Texture2D::~Texture2D() {
  DropSource();
  CountDecodedTextureBytes(-int64_t{width_} * height_ * 4);
}

const std::vector<uint8_t>& Texture2D::pixels() const {
  if (released_) {
    std::vector<uint8_t> rgba;
    const bool read = source_(rgba);
    TakeBack(std::move(rgba), read);
  }
  return pixels_;
}

void Texture2D::TakeBack(std::vector<uint8_t> rgba, bool read) const {
  const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
  if (!read || rgba.size() != bytes) {
    Log::Error("Texture \"" + Name() + "\": its pixels could not be read again; it is drawn blank");
    rgba.assign(bytes, 0);
  }
  pixels_ = std::move(rgba);
  released_ = false;
}

bool Texture2D::RequestPixels(const std::shared_ptr<Texture2D>& texture) {
  Texture2D& t = *texture;
  if (!t.released_) return true;
  if (t.rereading_) return false;
  t.rereading_ = true;
  struct Read {
    std::vector<uint8_t> rgba;
    bool read = false;
  };
  auto read = std::make_shared<Read>();
  io::RunAsync([read, source = t.source_] { read->read = source(read->rgba); },
               [read, weak = std::weak_ptr<Texture2D>(texture), version = t.version_] {
                 const std::shared_ptr<Texture2D> t = weak.lock();
                 if (!t) return;
                 t->rereading_ = false;
                 if (t->Destroyed()) return;
                 // A new image, or the pixels read on the main thread meanwhile.
                 if (!t->released_ || t->version_ != version) return;
                 t->TakeBack(std::move(read->rgba), read->read);
               });
  return false;
}

bool Texture2D::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (width < 1 || height < 1) return false;
  if (rgba.size() != static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4) return false;
  DropSource();
  CountDecodedTextureBytes(static_cast<int64_t>(rgba.size()) - int64_t{width_} * height_ * 4);
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  released_ = false;
  ++version_;
  return true;
}

std::vector<uint8_t> Texture2D::TakePixels() {
  (void)pixels();  // a released image comes back first
  std::vector<uint8_t> rgba = std::move(pixels_);
  pixels_.clear();
  DropSource();
  CountDecodedTextureBytes(-int64_t{width_} * height_ * 4);
  width_ = 0;
  height_ = 0;
  ++version_;
  return rgba;
}

void Texture2D::SetPixelSource(PixelSource source) {
  if (!source) {
    (void)pixels();  // a released image comes back before its source goes
    DropSource();
    return;
  }
  source_ = std::move(source);
  auto& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.textures.insert(this);
}

void Texture2D::DropSource() {
  if (!source_) return;
  source_ = nullptr;
  auto& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.textures.erase(this);
}

size_t Texture2D::ReleaseRereadablePixels() {
  auto& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  size_t freed = 0;
  for (Texture2D* t : r.textures) {
    if (t->released_ || t->pixels_.empty()) continue;
    freed += t->pixels_.size();
    std::vector<uint8_t>().swap(t->pixels_);
    t->released_ = true;
  }
  return freed;
}

size_t Texture2D::ReleasePixels() {
  auto& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!source_ || released_ || pixels_.empty()) return 0;
  const size_t freed = pixels_.size();
  std::vector<uint8_t>().swap(pixels_);
  released_ = true;
  return freed;
}

Status Texture2D::LoadImage(std::span<const uint8_t> bytes, const TextureLimits& limits) {
  TextureLimits within = limits;
  within.maxBytes = std::min(within.maxBytes, DecodeBudgetRoom());
  return LoadImageWithin(bytes, within);
}

Status Texture2D::LoadImageWithin(std::span<const uint8_t> bytes, const TextureLimits& limits) {
  Result<assets::DecodedImage> image = assets::DecodeImage(bytes, limits);
  if (!image) return image.ToStatus();
  if (!SetPixels(image->width, image->height, std::move(image->rgba))) {
    return Failure{"decoded to " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                   " pixels of a different size"};
  }
  return {};
}

std::shared_ptr<Texture2D> Texture2D::Copy() const {
  auto t = std::make_shared<Texture2D>(Name());
  t->width_ = width_;
  t->height_ = height_;
  t->pixels_ = pixels();
  t->version_ = 1;
  CountDecodedTextureBytes(static_cast<int64_t>(t->pixels_.size()));
  t->wrapMode = wrapMode;
  t->filterMode = filterMode;
  t->mipmaps = mipmaps;
  t->linear = linear;
  return t;
}

bool Texture2D::SameData(const Texture2D& o) const {
  return width_ == o.width_ && height_ == o.height_ && pixels() == o.pixels() && wrapMode == o.wrapMode &&
         filterMode == o.filterMode && mipmaps == o.mipmaps && linear == o.linear;
}

}  // namespace engine
