// Bundle files: the layout constants shared by the writer and the reader.
// docs/BUNDLE_FORMAT.md describes the layout in full.
#pragma once

#include <cstdint>
#include <string>

#include "engine/assets/asset.h"

namespace engine::bundle {

// Bytes ahead of the bundle data in every bundle file; readers open bundle
// files at this offset.
inline constexpr uint64_t kPreambleSize = 421;
inline constexpr char kMagic[8] = {'T', 'A', 'V', 'O', 'B', 'N', 'D', 'L'};
inline constexpr char kPreambleMagic[8] = {'T', 'A', 'V', 'O', 'P', 'R', 'E', '1'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint64_t kHeaderSize = 72;

enum class Compression : uint8_t { None = 0, Zstd = 1 };

// Refusal limits of the reader (also the writer's, so it never writes what
// the reader refuses).
inline constexpr uint32_t kMaxEntries = 1u << 20;
inline constexpr uint64_t kMaxTableBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxEntryBytes = uint64_t{1} << 30;
inline constexpr uint32_t kMaxNameBytes = 1024;

// A texture entry unpacks to this header (width, height, four settings)
// followed by exactly width * height * 4 bytes of pixels.
inline constexpr uint64_t kTextureHeaderBytes = 12;

// One entry of a bundle's table.
struct EntryInfo {
  std::string name;
  AssetType type = AssetType::Mesh;
  Compression compression = Compression::None;
  // From the start of the data area.
  uint64_t offset = 0;
  // Bytes stored (compressed size for zstd).
  uint64_t size = 0;
  uint64_t uncompressedSize = 0;
  // XXH64 (seed 0) of the stored bytes.
  uint64_t checksum = 0;
};

}  // namespace engine::bundle
