#include "engine/render/png_writer.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "engine/log.h"

namespace engine::render {
namespace {

struct CtxDeleter {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

bool Refuse(const std::string& what, int code) {
  Log::Error("PNG encode failed: " + what + " (" + spng_strerror(code) + ")");
  return false;
}

}  // namespace

bool EncodePng(const Image& image, std::vector<uint8_t>& out, int level) {
  out.clear();
  if (image.Empty() || image.rgba.size() != image.ByteSize()) {
    Log::Error("PNG encode failed: the image is empty or its pixel buffer does not match its size");
    return false;
  }
  if (!image.TopFirstRgba()) {
    Log::Error("PNG encode failed: the image is a raw read-back, not top-first RGBA");
    return false;
  }
  std::unique_ptr<spng_ctx, CtxDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    Log::Error("PNG encode failed: out of memory");
    return false;
  }
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, level);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(image.width);
  ihdr.height = static_cast<uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int rc = spng_set_ihdr(ctx.get(), &ihdr); rc != 0) return Refuse("header", rc);
  if (int rc = spng_encode_image(ctx.get(), image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG,
                                 SPNG_ENCODE_FINALIZE);
      rc != 0) {
    return Refuse("image data", rc);
  }
  size_t size = 0;
  int rc = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &rc);
  if (buffer == nullptr) return Refuse("buffer", rc);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  out.assign(bytes, bytes + size);
  std::free(buffer);
  return true;
}

bool WritePngFile(const Image& image, const std::string& path) {
  std::vector<uint8_t> png;
  if (!EncodePng(image, png)) {
    Log::Error("PNG not written: " + path);
    return false;
  }
  // Unique per thread so two writers of the same path never share a temporary.
  const std::string temp = path + ".tmp" +
                           std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    Log::Error("PNG not written: cannot create " + temp + ": " + std::strerror(errno));
    return false;
  }
  const bool wrote = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  const bool flushed = std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!wrote || !flushed || !closed) {
    Log::Error("PNG not written: writing " + temp + " failed: " + std::strerror(errno));
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    Log::Error("PNG not written: cannot rename " + temp + " to " + path + ": " +
               std::strerror(errno));
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace engine::render
