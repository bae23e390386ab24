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

Status WithinLimits(uint64_t w, uint64_t h, const TextureLimits& limits) {
  if (w == 0 || h == 0 || w > static_cast<uint64_t>(limits.maxWidth) ||
      h > static_cast<uint64_t>(limits.maxHeight) || w * h > static_cast<uint64_t>(limits.maxPixels)) {
    return Failure{"image " + std::to_string(w) + " x " + std::to_string(h) + " exceeds the limit " +
                   std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight) + " (" +
                   std::to_string(limits.maxPixels) + " pixels)"};
  }
  if (w * h * 4 > limits.maxBytes) {
    return Failure{"image " + std::to_string(w) + " x " + std::to_string(h) + " decodes to " +
                   std::to_string(w * h * 4) + " bytes, over the " + std::to_string(limits.maxBytes) +
                   " bytes the texture decode budget leaves"};
  }
  return {};
}

Result<DecodedImage> DecodePng(std::span<const uint8_t> bytes, const TextureLimits& limits) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
  if (!ctx) return Failure{"PNG: out of memory"};
  spng_set_chunk_limits(ctx.get(), kMaxPngChunkBytes, kMaxPngChunkBytes);
  int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
  if (rc != 0) return Failure{std::string("PNG: ") + spng_strerror(rc)};
  if (Status within = WithinLimits(ihdr.width, ihdr.height, limits); !within) return within;
  size_t size = 0;
  rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  if (rc != 0 || size != uint64_t{ihdr.width} * ihdr.height * 4) {
    return Failure{std::string("PNG: ") + (rc != 0 ? spng_strerror(rc) : "unexpected decoded size")};
  }
  std::vector<uint8_t> rgba(size);
  rc = spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (rc != 0) return Failure{std::string("PNG: ") + spng_strerror(rc)};
  return DecodedImage{static_cast<int>(ihdr.width), static_cast<int>(ihdr.height), std::move(rgba)};
}

Result<DecodedImage> DecodeJpeg(std::span<const uint8_t> bytes, const TextureLimits& limits) {
  std::unique_ptr<void, decltype(&tjDestroy)> tj(tjInitDecompress(), &tjDestroy);
  if (!tj) return Failure{"JPEG: cannot start the decoder"};
  if (bytes.size() > 0xFFFFFFFFu) return Failure{"JPEG: file too large"};
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  const auto size = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(tj.get(), bytes.data(), size, &w, &h, &subsamp, &colorspace) != 0) {
    return Failure{std::string("JPEG: ") + tjGetErrorStr2(tj.get())};
  }
  if (w <= 0 || h <= 0) return Failure{"JPEG: bad image size"};
  if (Status within = WithinLimits(static_cast<uint64_t>(w), static_cast<uint64_t>(h), limits); !within) {
    return within;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Stop on warnings (a truncated file decodes "successfully" with grey rows
  // otherwise) and bound the number of progressive scans.
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  if (tjDecompress2(tj.get(), bytes.data(), size, rgba.data(), w, 0, h, TJPF_RGBA, flags) != 0) {
    return Failure{std::string("JPEG: ") + tjGetErrorStr2(tj.get())};
  }
  return DecodedImage{w, h, std::move(rgba)};
}

}  // namespace

Result<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, const TextureLimits& limits) {
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return DecodePng(bytes, limits);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return DecodeJpeg(bytes, limits);
  return Failure{"not a PNG or JPEG image"};
}

}  // namespace engine::assets
