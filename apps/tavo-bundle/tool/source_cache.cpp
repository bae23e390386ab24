#include "tool/source_cache.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

namespace content {

std::string FormatSize(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1.0e6);
  return text;
}

engine::Result<const gltf::GltfImport*> SourceCache::AnyGltf(const std::string& path) {
  if (const auto it = gltf_.find(path); it != gltf_.end() && !it->second.empty()) {
    return it->second.begin()->second.get();
  }
  return Gltf(path, gltf::ImportOptions{});
}

engine::Result<const gltf::GltfImport*> SourceCache::Gltf(const std::string& path,
                                                          const gltf::ImportOptions& options) {
  auto& imports = gltf_[path];
  const std::string key = options.Key();
  if (const auto it = imports.find(key); it != imports.end()) return it->second.get();
  const bool first = imports.empty();
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(path, ec);
  const bool large = !ec && size >= kLargeInput;
  const std::string file = std::filesystem::path(path).filename().string();
  if (large) Note("reading " + file + " (" + FormatSize(size) + ")");
  size_t lastQuarter = 0;
  gltf::ImportProgress progress;
  if (large) {
    progress = [&](std::string_view stage, size_t done, size_t total) {
      const size_t quarter = total == 0 ? 4 : done * 4 / total;
      if (quarter == lastQuarter) return;
      lastQuarter = quarter;
      Note(file + ": " + std::string(stage) + " " + std::to_string(done) + "/" + std::to_string(total));
    };
  }
  engine::Result<std::unique_ptr<gltf::GltfImport>> read = gltf::GltfImport::ReadFile(path, progress, options);
  if (!read) return read.ToStatus();
  std::unique_ptr<gltf::GltfImport> imp = std::move(*read);
  // A second import of one file says again only what its options changed.
  std::set<std::string> said;
  if (!first) {
    for (const auto& [k, other] : imports) said.insert(other->warnings().begin(), other->warnings().end());
  }
  for (const std::string& w : imp->warnings()) {
    if (said.count(w) == 0) Note("warning: " + file + ": " + w);
  }
  return static_cast<const gltf::GltfImport*>(imports.emplace(key, std::move(imp)).first->second.get());
}

engine::Result<std::vector<uint8_t>> SourceCache::Bytes(const std::string& path) const {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return engine::Failure{"cannot be read"};
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > (uint64_t{1} << 30))
    return engine::Failure{"cannot be read (or is larger than 1 GiB)"};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return engine::Failure{"cannot be read"};
  return bytes;
}

}  // namespace content
