#include "image_decode.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace engine::assets {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Text and other ancillary chunks bigger than this are refused.
constexpr size_t kMaxPngChunkBytes = size_t{16} << 20;

bool WithinLimits(uint64_t w, uint64_t h, const TextureLimits& limits, std::string& error) {
  if (w == 0 || h == 0 || w > static_cast<uint64_t>(limits.maxWidth) ||
      h > static_cast<uint64_t>(limits.maxHeight) || w * h > static_cast<uint64_t>(limits.maxPixels)) {
    error = "image " + std::to_string(w) + " x " + std::to_string(h) + " exceeds the limit " +
            std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight) + " (" +
            std::to_string(limits.maxPixels) + " pixels)";
    return false;
  }
  if (w * h * 4 > limits.maxBytes) {
    error = "image " + std::to_string(w) + " x " + std::to_string(h) + " decodes to " + std::to_string(w * h * 4) +
            " bytes, over the " + std::to_string(limits.maxBytes) + " bytes the texture decode budget leaves";
    return false;
  }
  return true;
}

bool DecodePng(std::span<const uint8_t> bytes, const TextureLimits& limits, DecodedImage& out, std::string& error) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
  if (!ctx) {
    error = "PNG: out of memory";
    return false;
  }
  spng_set_chunk_limits(ctx.get(), kMaxPngChunkBytes, kMaxPngChunkBytes);
  int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
  if (rc != 0) {
    error = std::string("PNG: ") + spng_strerror(rc);
    return false;
  }
  if (!WithinLimits(ihdr.width, ihdr.height, limits, error)) return false;
  size_t size = 0;
  rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  if (rc != 0 || size != uint64_t{ihdr.width} * ihdr.height * 4) {
    error = std::string("PNG: ") + (rc != 0 ? spng_strerror(rc) : "unexpected decoded size");
    return false;
  }
  std::vector<uint8_t> rgba(size);
  rc = spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (rc != 0) {
    error = std::string("PNG: ") + spng_strerror(rc);
    return false;
  }
  out.width = static_cast<int>(ihdr.width);
  out.height = static_cast<int>(ihdr.height);
  out.rgba = std::move(rgba);
  return true;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, const TextureLimits& limits, DecodedImage& out, std::string& error) {
  std::unique_ptr<void, decltype(&tjDestroy)> tj(tjInitDecompress(), &tjDestroy);
  if (!tj) {
    error = "JPEG: cannot start the decoder";
    return false;
  }
  if (bytes.size() > 0xFFFFFFFFu) {
    error = "JPEG: file too large";
    return false;
  }
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  const auto size = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(tj.get(), bytes.data(), size, &w, &h, &subsamp, &colorspace) != 0) {
    error = std::string("JPEG: ") + tjGetErrorStr2(tj.get());
    return false;
  }
  if (w <= 0 || h <= 0 || !WithinLimits(static_cast<uint64_t>(w), static_cast<uint64_t>(h), limits, error)) {
    if (error.empty()) error = "JPEG: bad image size";
    return false;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Stop on warnings (a truncated file decodes "successfully" with grey rows
  // otherwise) and bound the number of progressive scans.
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  if (tjDecompress2(tj.get(), bytes.data(), size, rgba.data(), w, 0, h, TJPF_RGBA, flags) != 0) {
    error = std::string("JPEG: ") + tjGetErrorStr2(tj.get());
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba = std::move(rgba);
  return true;
}

}  // namespace

bool DecodeImage(std::span<const uint8_t> bytes, const TextureLimits& limits, DecodedImage& out, std::string& error) {
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) {
    return DecodePng(bytes, limits, out, error);
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return DecodeJpeg(bytes, limits, out, error);
  }
  error = "not a PNG or JPEG image";
  return false;
}

}  // namespace engine::assets
