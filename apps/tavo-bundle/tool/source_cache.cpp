#include "tool/source_cache.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace content {

std::string FormatSize(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1.0e6);
  return text;
}

const gltf::GltfImport* SourceCache::Gltf(const std::string& path, std::string& error) {
  if (const auto it = gltf_.find(path); it != gltf_.end()) return it->second.get();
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
  std::unique_ptr<gltf::GltfImport> imp = gltf::GltfImport::ReadFile(path, error, progress);
  if (!imp) return nullptr;
  for (const std::string& w : imp->warnings()) Note("warning: " + file + ": " + w);
  return gltf_.emplace(path, std::move(imp)).first->second.get();
}

std::optional<std::vector<uint8_t>> SourceCache::Bytes(const std::string& path, std::string& error) const {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot be read";
    return std::nullopt;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > (uint64_t{1} << 30)) {
    error = "cannot be read (or is larger than 1 GiB)";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace content
