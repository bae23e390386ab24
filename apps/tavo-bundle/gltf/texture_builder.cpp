#include "gltf/texture_builder.h"

#include <cstring>

namespace content::gltf {
namespace {

bool StartsWith(const std::vector<uint8_t>& bytes, const void* prefix, size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), prefix, n) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

ImageFormat DetectImageFormat(const EncodedImage& image) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  static const uint8_t kKtx2[] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
  static const uint8_t kBasis[] = {'s', 'B'};
  if (StartsWith(image.bytes, kPng, sizeof kPng)) return ImageFormat::Png;
  if (StartsWith(image.bytes, kJpeg, sizeof kJpeg)) return ImageFormat::Jpeg;
  if (StartsWith(image.bytes, kKtx2, sizeof kKtx2)) return ImageFormat::Ktx2;
  if (image.mimeType == "image/ktx2" || EndsWith(image.uri, ".ktx2")) return ImageFormat::Ktx2;
  if (image.mimeType == "image/basis" || EndsWith(image.uri, ".basis") || StartsWith(image.bytes, kBasis, 2)) {
    return ImageFormat::Basis;
  }
  return ImageFormat::Unknown;
}

engine::Result<std::shared_ptr<engine::Texture2D>> BuildTexture(const EncodedImage& image, const ImageUse& use,
                                                                const std::string& name) {
  const ImageFormat format = DetectImageFormat(image);
  if (format == ImageFormat::Ktx2 || format == ImageFormat::Basis) {
    return engine::Failure{"KTX2 / Basis Universal images cannot be decoded"};
  }
  if (image.bytes.empty()) {
    return engine::Failure{image.uri.empty() ? "the image has no data" : "the image file '" + image.uri + "' was not found"};
  }
  auto texture = std::make_shared<engine::Texture2D>(name);
  if (engine::Status decoded = texture->LoadImage(image.bytes, engine::TextureLimits{}); !decoded) return decoded;
  texture->wrapMode = use.wrapMode;
  texture->filterMode = use.filterMode;
  texture->mipmaps = use.mipmaps;
  texture->linear = use.linear;
  return texture;
}

}  // namespace content::gltf
