#include "gltf/meshopt_views.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace content::gltf {
namespace {

constexpr std::string_view kExtension = "EXT_meshopt_compression";
// Largest decoded view accepted, and how much larger than its compressed
// bytes a view may decode to (the codecs never spend less than about a bit
// per output byte, so honest data stays far below this).
constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 30;
constexpr uint64_t kMaxExpansion = 256;
constexpr uint64_t kMinBudget = 64 * 1024;

struct Compressed {
  int buffer = -1;
  uint64_t byteOffset = 0;
  uint64_t byteLength = 0;
  uint64_t byteStride = 0;
  uint64_t count = 0;
  std::string mode;
  std::string filter = "NONE";
};

bool ReadUnsigned(const tinygltf::Value& object, const char* key, bool required, uint64_t& out) {
  if (!object.Has(key)) return !required;
  const tinygltf::Value& v = object.Get(key);
  if (!v.IsNumber()) return false;
  const double d = v.GetNumberAsDouble();
  if (!(d >= 0.0) || d > 9.0e15 || d != static_cast<double>(static_cast<uint64_t>(d))) return false;
  out = static_cast<uint64_t>(d);
  return true;
}

bool ReadString(const tinygltf::Value& object, const char* key, std::string& out) {
  if (!object.Has(key)) return true;
  const tinygltf::Value& v = object.Get(key);
  if (!v.IsString()) return false;
  out = v.Get<std::string>();
  return true;
}

std::string ParseExtension(const tinygltf::Value& ext, Compressed& c) {
  if (!ext.IsObject()) return "extension is not an object";
  uint64_t buffer = 0;
  if (!ReadUnsigned(ext, "buffer", true, buffer) || buffer > uint64_t(std::numeric_limits<int>::max())) {
    return "missing or bad \"buffer\"";
  }
  c.buffer = static_cast<int>(buffer);
  if (!ReadUnsigned(ext, "byteOffset", false, c.byteOffset)) return "bad \"byteOffset\"";
  if (!ReadUnsigned(ext, "byteLength", true, c.byteLength)) return "missing or bad \"byteLength\"";
  if (!ReadUnsigned(ext, "byteStride", true, c.byteStride)) return "missing or bad \"byteStride\"";
  if (!ReadUnsigned(ext, "count", true, c.count)) return "missing or bad \"count\"";
  if (!ReadString(ext, "mode", c.mode) || c.mode.empty()) return "missing or bad \"mode\"";
  if (!ReadString(ext, "filter", c.filter)) return "bad \"filter\"";
  return {};
}

// Checks what the decoders assert on, for the mode and filter.
std::string CheckShape(const Compressed& c) {
  if (c.mode == "ATTRIBUTES") {
    if (c.byteStride == 0 || c.byteStride > 256 || c.byteStride % 4 != 0) {
      return "ATTRIBUTES stride must be a multiple of 4 up to 256";
    }
    if (c.filter == "OCTAHEDRAL" && c.byteStride != 4 && c.byteStride != 8) return "OCTAHEDRAL stride must be 4 or 8";
    if (c.filter == "QUATERNION" && c.byteStride != 8) return "QUATERNION stride must be 8";
    if (c.filter != "NONE" && c.filter != "OCTAHEDRAL" && c.filter != "QUATERNION" && c.filter != "EXPONENTIAL") {
      return "unknown filter \"" + c.filter + "\"";
    }
    return {};
  }
  if (c.mode == "TRIANGLES" || c.mode == "INDICES") {
    if (c.byteStride != 2 && c.byteStride != 4) return c.mode + " stride must be 2 or 4";
    if (c.mode == "TRIANGLES" && c.count % 3 != 0) return "TRIANGLES count must be a multiple of 3";
    if (c.filter != "NONE") return "filters apply to ATTRIBUTES only";
    return {};
  }
  return "unknown mode \"" + c.mode + "\"";
}

int Decode(const Compressed& c, unsigned char* dst, const unsigned char* src) {
  const size_t count = static_cast<size_t>(c.count);
  const size_t stride = static_cast<size_t>(c.byteStride);
  const size_t length = static_cast<size_t>(c.byteLength);
  if (c.mode == "TRIANGLES") return meshopt_decodeIndexBuffer(dst, count, stride, src, length);
  if (c.mode == "INDICES") return meshopt_decodeIndexSequence(dst, count, stride, src, length);
  const int rc = meshopt_decodeVertexBuffer(dst, count, stride, src, length);
  if (rc != 0 || count == 0) return rc;
  if (c.filter == "OCTAHEDRAL") meshopt_decodeFilterOct(dst, count, stride);
  if (c.filter == "QUATERNION") meshopt_decodeFilterQuat(dst, count, stride);
  if (c.filter == "EXPONENTIAL") meshopt_decodeFilterExp(dst, count, stride);
  return 0;
}

std::string DecodeView(tinygltf::Model& model, size_t viewIndex) {
  const auto ext = model.bufferViews[viewIndex].extensions.find(std::string(kExtension));
  Compressed c;
  if (std::string problem = ParseExtension(ext->second, c); !problem.empty()) return problem;
  if (std::string problem = CheckShape(c); !problem.empty()) return problem;
  if (static_cast<size_t>(c.buffer) >= model.buffers.size())
    return "buffer " + std::to_string(c.buffer) + " does not exist";
  const std::vector<unsigned char>& source = model.buffers[static_cast<size_t>(c.buffer)].data;
  if (c.byteOffset > source.size() || c.byteLength > source.size() - c.byteOffset) {
    return "compressed bytes lie past the end of buffer " + std::to_string(c.buffer);
  }
  if (c.count > kMaxDecodedBytes / c.byteStride) return "decoded size is too large";
  const uint64_t decodedSize = c.count * c.byteStride;
  const uint64_t budget = std::max(kMinBudget, c.byteLength * kMaxExpansion);
  if (decodedSize > kMaxDecodedBytes || decodedSize > budget)
    return "decoded size is implausible for its compressed bytes";
  tinygltf::BufferView& view = model.bufferViews[viewIndex];
  if (view.byteLength > decodedSize) return "the view is longer than its decoded data";

  tinygltf::Buffer decoded;
  decoded.name = "meshopt view " + std::to_string(viewIndex);
  decoded.data.resize(static_cast<size_t>(decodedSize));
  if (decodedSize > 0) {
    const int rc = Decode(c, decoded.data.data(), source.data() + c.byteOffset);
    if (rc != 0) return c.mode + " decoding failed (code " + std::to_string(rc) + ")";
  }
  // The buffer vector may move below; nothing refers to `source` past here.
  view.buffer = static_cast<int>(model.buffers.size());
  view.byteOffset = 0;
  view.extensions.erase(std::string(kExtension));
  model.buffers.push_back(std::move(decoded));
  return {};
}

}  // namespace

engine::Status DecodeMeshoptViews(tinygltf::Model& model) {
  for (size_t i = 0; i < model.bufferViews.size(); ++i) {
    if (model.bufferViews[i].extensions.count(std::string(kExtension)) == 0) continue;
    if (model.buffers.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
      return engine::Failure{"too many buffers"};
    }
    if (std::string problem = DecodeView(model, i); !problem.empty()) {
      return engine::Failure{"bufferView " + std::to_string(i) + ": meshopt " + problem};
    }
  }
  return {};
}

}  // namespace content::gltf
