// Reading glTF 2.0 files (.gltf JSON with its files, or .glb) into tinygltf's
// model, ready for the asset builders.
//
// What this layer adds to tinygltf:
// - Buffers that EXT_meshopt_compression marks as fallback carry no data;
//   they are given an empty stand-in before parsing, and every compressed
//   buffer view is decoded (meshopt_views.h) into a buffer of its own.
// - Files named by a .gltf (buffers, images) are read only from inside the
//   folder of the .gltf itself; absolute paths and paths leaving that folder
//   are refused. Documents read from memory may name no files at all.
// - Images keep their encoded bytes (see EncodedImage); nothing is decoded
//   here.
// Never throws; tinygltf's own exceptions are caught here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/status.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// The bytes of one glTF image as stored, with where they came from.
struct EncodedImage {
  std::vector<uint8_t> bytes;
  std::string mimeType;
  // The image's uri when it named a file (for messages), else empty.
  std::string uri;
};

struct Document {
  tinygltf::Model model;
  // One per model.images entry.
  std::vector<EncodedImage> images;
  // Warnings met while reading (unused external files, ...).
  std::vector<std::string> warnings;
};

// Reads a .gltf or .glb file (told apart by the GLB magic); the reason when
// the file cannot be read or is not a usable glTF 2.0 document.
engine::Result<std::unique_ptr<Document>> ReadDocumentFile(const std::string& path);

// Reads glTF JSON or GLB bytes held in memory; such a document may not refer
// to external files.
engine::Result<std::unique_ptr<Document>> ReadDocumentBytes(std::span<const uint8_t> bytes);

}  // namespace content::gltf
