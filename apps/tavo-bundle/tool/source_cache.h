// The source files of one pack run, each read once.
//
// glTF documents are imported on first use and kept for the run; their
// import warnings are reported once, prefixed with the file name. Inputs of
// at least kLargeInput bytes get progress lines while they are read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/status.h"
#include "gltf/gltf_importer.h"

namespace content {

// Inputs at least this large get progress lines.
inline constexpr uint64_t kLargeInput = uint64_t{4} << 20;

// Receives progress and warning lines (without a newline).
using NoteFn = std::function<void(const std::string&)>;

// "31.4 MB"
std::string FormatSize(uint64_t bytes);

class SourceCache {
 public:
  explicit SourceCache(NoteFn note) : note_(std::move(note)) {}

  // The document imported with `options`, or the reason.
  engine::Result<const gltf::GltfImport*> Gltf(const std::string& path, const gltf::ImportOptions& options);
  // Any import of the document (for what options do not change: materials,
  // images), or a plain one.
  engine::Result<const gltf::GltfImport*> AnyGltf(const std::string& path);
  // The whole file, or the reason.
  engine::Result<std::vector<uint8_t>> Bytes(const std::string& path) const;
  void Note(const std::string& line) const {
    if (note_) note_(line);
  }

 private:
  NoteFn note_;
  // By path, then by options.
  std::map<std::string, std::map<std::string, std::unique_ptr<gltf::GltfImport>>> gltf_;
};

}  // namespace content
