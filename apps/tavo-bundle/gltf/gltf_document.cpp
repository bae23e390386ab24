#include "gltf/gltf_document.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "gltf/json_depth.h"
#include "gltf/meshopt_views.h"

namespace content::gltf {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxJsonDepth = 64;
constexpr uint64_t kMaxFileBytes = uint64_t{2} << 30;
constexpr uint32_t kChunkJson = 0x4E4F534A;
// Stands in for a meshopt fallback buffer, which has no bytes of its own:
// tinygltf refuses buffers without data, and these are never read.
constexpr const char* kStandInUri = "data:application/octet-stream;base64,AAAA";
constexpr int kStandInLength = 3;

bool IsGlb(std::span<const uint8_t> bytes) { return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0; }

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void WriteU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The JSON chunk of a GLB, when its header and chunk lengths hold together.
std::optional<std::string_view> GlbJson(std::span<const uint8_t> bytes) {
  if (bytes.size() < 20) return std::nullopt;
  const uint64_t length = ReadU32(bytes.data() + 12);
  if (ReadU32(bytes.data() + 16) != kChunkJson || 20 + length > bytes.size()) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data() + 20), static_cast<size_t>(length));
}

// JSON text with every meshopt fallback buffer that has no uri given the
// stand-in; nothing when no buffer needs it (or the text is not JSON, which
// tinygltf then reports).
std::optional<std::string> StandInFallbackBuffers(std::string_view json) {
  if (json.find("EXT_meshopt_compression") == std::string_view::npos) return std::nullopt;
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto buffers = doc.find("buffers");
  if (buffers == doc.end() || !buffers->is_array()) return std::nullopt;
  bool changed = false;
  for (nlohmann::json& buffer : *buffers) {
    if (!buffer.is_object() || buffer.contains("uri")) continue;
    const auto ext = buffer.find("extensions");
    if (ext == buffer.end() || !ext->is_object()) continue;
    const auto meshopt = ext->find("EXT_meshopt_compression");
    if (meshopt == ext->end() || !meshopt->is_object()) continue;
    const auto fallback = meshopt->find("fallback");
    if (fallback == meshopt->end() || !fallback->is_boolean() || !fallback->get<bool>()) continue;
    buffer["uri"] = kStandInUri;
    buffer["byteLength"] = kStandInLength;
    changed = true;
  }
  if (!changed) return std::nullopt;
  return doc.dump();
}

// A GLB whose JSON chunk is replaced by `json` (padded with spaces), the
// chunks after it kept as they are.
std::vector<uint8_t> ReplaceGlbJson(std::span<const uint8_t> glb, std::string_view oldJson, const std::string& json) {
  const size_t padded = (json.size() + 3) & ~size_t{3};
  const size_t rest = glb.size() - 20 - oldJson.size();
  std::vector<uint8_t> out(20 + padded + rest, ' ');
  std::memcpy(out.data(), glb.data(), 8);
  WriteU32(out, 8, static_cast<uint32_t>(out.size()));
  WriteU32(out, 12, static_cast<uint32_t>(padded));
  WriteU32(out, 16, kChunkJson);
  std::memcpy(out.data() + 20, json.data(), json.size());
  if (rest > 0) std::memcpy(out.data() + 20 + padded, glb.data() + 20 + oldJson.size(), rest);
  return out;
}

// File access for tinygltf, confined to one folder (or to nothing).
struct Sandbox {
  fs::path root;  // canonical; empty: no file may be read
};

std::optional<fs::path> Inside(const Sandbox& box, const std::string& path) {
  if (box.root.empty() || path.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path full = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return std::nullopt;
  const fs::path rel = full.lexically_relative(box.root);
  if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return std::nullopt;
  return full;
}

bool SandboxFileExists(const std::string& path, void* user) {
  const auto full = Inside(*static_cast<Sandbox*>(user), path);
  std::error_code ec;
  return full && fs::is_regular_file(*full, ec);
}

std::string SandboxExpand(const std::string& path, void*) { return path; }

bool SandboxRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const auto full = Inside(*static_cast<Sandbox*>(user), path);
  if (!full) {
    if (err) *err = "outside the glTF file's folder";
    return false;
  }
  std::ifstream in(*full, std::ios::binary);
  std::ostringstream bytes;
  if (!in || !(bytes << in.rdbuf())) {
    if (err) *err = "cannot be read";
    return false;
  }
  const std::string s = std::move(bytes).str();
  out->assign(s.begin(), s.end());
  return true;
}

bool SandboxWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "writing is not supported";
  return false;
}

// Keeps the encoded bytes of images given by uri (data or file); images in
// buffer views are copied after parsing, with their bounds checked.
bool KeepImageBytes(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void* user) {
  auto& images = *static_cast<std::vector<EncodedImage>*>(user);
  if (index < 0 || index > (1 << 20)) return false;
  if (static_cast<size_t>(index) >= images.size()) images.resize(static_cast<size_t>(index) + 1);
  EncodedImage& e = images[static_cast<size_t>(index)];
  e.mimeType = image->mimeType;
  e.uri = image->uri;
  if (image->bufferView < 0 && bytes != nullptr && size > 0) e.bytes.assign(bytes, bytes + size);
  return true;
}

void SplitLines(const std::string& text, std::vector<std::string>& out) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
}

std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// Copies the bytes of images stored in buffer views, checking their ranges.
std::string CopyViewImages(Document& doc) {
  doc.images.resize(doc.model.images.size());
  for (size_t i = 0; i < doc.model.images.size(); ++i) {
    const tinygltf::Image& image = doc.model.images[i];
    EncodedImage& e = doc.images[i];
    if (e.mimeType.empty()) e.mimeType = image.mimeType;
    if (image.bufferView < 0) continue;
    const tinygltf::BufferView& view = doc.model.bufferViews[static_cast<size_t>(image.bufferView)];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= doc.model.buffers.size()) {
      return "image " + std::to_string(i) + ": its buffer view names no buffer";
    }
    const auto& data = doc.model.buffers[static_cast<size_t>(view.buffer)].data;
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
      return "image " + std::to_string(i) + ": its buffer view lies past the end of its buffer";
    }
    e.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(view.byteOffset),
                   data.begin() + static_cast<std::ptrdiff_t>(view.byteOffset + view.byteLength));
  }
  return {};
}

engine::Result<std::unique_ptr<Document>> Parse(std::span<const uint8_t> bytes, Sandbox& box) {
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
    return engine::Failure{"larger than 4 GiB"};
  }
  const bool glb = IsGlb(bytes);
  std::string_view json;
  if (glb) {
    const auto chunk = GlbJson(bytes);
    if (chunk) json = *chunk;
  } else {
    json = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  if (JsonNestingDepth(json) > kMaxJsonDepth) {
    return engine::Failure{"its JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
  }

  std::vector<uint8_t> rewrittenGlb;
  std::optional<std::string> rewritten;
  try {
    rewritten = StandInFallbackBuffers(json);
  } catch (const std::exception& e) {
    return engine::Failure{std::string("its JSON cannot be read: ") + e.what()};
  }
  if (rewritten && glb) rewrittenGlb = ReplaceGlbJson(bytes, json, *rewritten);

  auto doc = std::make_unique<Document>();
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(KeepImageBytes, &doc->images);
  loader.SetFsCallbacks(tinygltf::FsCallbacks{SandboxFileExists, SandboxExpand, SandboxRead, SandboxWrite, &box});
  loader.SetStoreOriginalJSONForExtrasAndExtensions(false);
  const std::string baseDir = box.root.string();
  std::string err;
  std::string warn;
  bool ok = false;
  try {
    if (glb) {
      const std::span<const uint8_t> glbBytes = rewritten ? std::span<const uint8_t>(rewrittenGlb) : bytes;
      ok = loader.LoadBinaryFromMemory(&doc->model, &err, &warn, glbBytes.data(),
                                       static_cast<unsigned int>(glbBytes.size()), baseDir);
    } else {
      const std::string_view text = rewritten ? std::string_view(*rewritten) : json;
      ok = loader.LoadASCIIFromString(&doc->model, &err, &warn, text.data(), static_cast<unsigned int>(text.size()),
                                      baseDir);
    }
  } catch (const std::exception& e) {
    err = e.what();
    ok = false;
  }
  SplitLines(warn, doc->warnings);
  if (!ok) {
    return engine::Failure{err.empty() ? "not a usable glTF 2.0 document" : FirstLine(err)};
  }
  if (std::string problem = CopyViewImages(*doc); !problem.empty()) return engine::Failure{problem};
  if (engine::Status decoded = DecodeMeshoptViews(doc->model); !decoded) return decoded;
  return doc;
}

}  // namespace

engine::Result<std::unique_ptr<Document>> ReadDocumentFile(const std::string& path) {
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  if (ec) {
    return engine::Failure{ec.message()};
  }
  if (size > kMaxFileBytes) {
    return engine::Failure{"larger than 2 GiB"};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return engine::Failure{"cannot be read"};
  }
  Sandbox box;
  box.root = fs::weakly_canonical(fs::absolute(fs::path(path), ec).parent_path(), ec);
  if (ec) {
    return engine::Failure{ec.message()};
  }
  return Parse(bytes, box);
}

engine::Result<std::unique_ptr<Document>> ReadDocumentBytes(std::span<const uint8_t> bytes) {
  Sandbox box;
  return Parse(bytes, box);
}

}  // namespace content::gltf
