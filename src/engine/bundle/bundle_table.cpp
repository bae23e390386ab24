#include "bundle_table.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "binary_io.h"

namespace engine::bundle {
namespace {

// u16 name length, u8 type, u8 compression, u16 reserved, 4 x u64.
constexpr size_t kEntryFixedBytes = 2 + 1 + 1 + 2 + 32;

}  // namespace

bool EntryLess(const EntryInfo& a, const EntryInfo& b) {
  if (a.name != b.name) return a.name < b.name;
  return static_cast<uint8_t>(a.type) < static_cast<uint8_t>(b.type);
}

std::vector<uint8_t> EncodeHeader(const BundleHeader& h) {
  ByteWriter w;
  w.Raw(kMagic, sizeof(kMagic));
  w.U32(h.version);
  w.U32(0);  // flags
  w.U32(h.entryCount);
  w.U32(0);  // reserved
  w.U64(h.tableOffset);
  w.U64(h.tableSize);
  w.U64(h.dataOffset);
  w.U64(h.dataSize);
  w.U64(h.tableChecksum);
  w.U64(XXH64(w.data().data(), w.data().size(), 0));
  return std::move(w.data());
}

std::vector<uint8_t> EncodeTable(const BundleTable& t) {
  ByteWriter w;
  w.String(t.bundleName);
  for (const EntryInfo& e : t.entries) {
    w.U16(static_cast<uint16_t>(e.name.size()));
    w.Raw(e.name.data(), e.name.size());
    w.U8(static_cast<uint8_t>(e.type));
    w.U8(static_cast<uint8_t>(e.compression));
    w.U16(0);
    w.U64(e.offset);
    w.U64(e.size);
    w.U64(e.uncompressedSize);
    w.U64(e.checksum);
  }
  return std::move(w.data());
}

Status ParseHeader(std::span<const uint8_t> bytes, uint64_t available, BundleHeader& h) {
  if (bytes.size() < kHeaderSize || available < kHeaderSize) {
    return Failure{"truncated: " + std::to_string(std::min<uint64_t>(bytes.size(), available)) +
                   " bytes, shorter than the bundle header"};
  }
  if (std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return Failure{"not a bundle (wrong magic)"};
  ByteReader r(bytes.first(kHeaderSize));
  r.Take(sizeof(kMagic));
  h.version = r.U32();
  // The version comes before every other check: another version may lay out
  // the rest of the header differently.
  if (h.version != kVersion) {
    return Failure{"unsupported version " + std::to_string(h.version) + " (this reader knows " +
                   std::to_string(kVersion) + ")"};
  }
  const uint32_t flags = r.U32();
  h.entryCount = r.U32();
  const uint32_t reserved = r.U32();
  h.tableOffset = r.U64();
  h.tableSize = r.U64();
  h.dataOffset = r.U64();
  h.dataSize = r.U64();
  h.tableChecksum = r.U64();
  const uint64_t checksum = r.U64();
  if (kVerifyChecksums && checksum != XXH64(bytes.data(), kHeaderSize - 8, 0)) {
    return Failure{"corrupt header (checksum mismatch)"};
  }
  if (flags != 0 || reserved != 0) return Failure{"corrupt header (unknown flags)"};
  if (h.entryCount > kMaxEntries) {
    return Failure{"entry count " + std::to_string(h.entryCount) + " exceeds the limit " + std::to_string(kMaxEntries)};
  }
  if (h.tableOffset < kHeaderSize || h.tableSize > kMaxTableBytes ||
      h.tableSize < 4 + uint64_t{h.entryCount} * (kEntryFixedBytes + 1)) {
    return Failure{"corrupt header (table of " + std::to_string(h.tableSize) + " bytes at " +
                   std::to_string(h.tableOffset) + " for " + std::to_string(h.entryCount) + " entries)"};
  }
  // Each sum is checked piece by piece so that no addition can overflow.
  if (h.tableOffset > available || h.tableSize > available - h.tableOffset) {
    return Failure{"truncated: the table ends past the end of the data (" + std::to_string(available) + " bytes)"};
  }
  if (h.dataOffset < h.tableOffset + h.tableSize) return Failure{"corrupt header (data area overlaps the table)"};
  if (h.dataOffset > available || h.dataSize > available - h.dataOffset) {
    return Failure{"truncated: the data area ends past the end of the data (" + std::to_string(available) + " bytes)"};
  }
  return {};
}

Status ParseTable(const BundleHeader& h, std::span<const uint8_t> bytes, BundleTable& t) {
  if (bytes.size() != h.tableSize) return Failure{"truncated table"};
  if (kVerifyChecksums && XXH64(bytes.data(), bytes.size(), 0) != h.tableChecksum) {
    return Failure{"corrupt table (checksum mismatch)"};
  }
  ByteReader r(bytes);
  t.bundleName = r.String(kMaxNameBytes);
  t.entries.clear();
  t.entries.reserve(h.entryCount);
  for (uint32_t i = 0; i < h.entryCount && r.ok(); ++i) {
    EntryInfo e;
    const uint16_t nameBytes = r.U16();
    if (r.ok() && (nameBytes == 0 || nameBytes > kMaxNameBytes)) {
      return Failure{"entry " + std::to_string(i) + ": name length " + std::to_string(nameBytes) + " out of range"};
    }
    auto name = r.Take(nameBytes);
    e.name.assign(name.begin(), name.end());
    const uint8_t type = r.U8();
    const uint8_t compression = r.U8();
    const uint16_t reserved = r.U16();
    e.offset = r.U64();
    e.size = r.U64();
    e.uncompressedSize = r.U64();
    e.checksum = r.U64();
    if (!r.ok()) break;
    const std::string label = "entry '" + e.name + "': ";
    const auto assetType = AssetTypeFromCode(type);
    if (!assetType) return Failure{label + "unknown asset type " + std::to_string(type)};
    e.type = *assetType;
    if (compression > static_cast<uint8_t>(Compression::Zstd) || reserved != 0) {
      return Failure{label + "unknown compression " + std::to_string(compression)};
    }
    e.compression = static_cast<Compression>(compression);
    if (e.offset > h.dataSize || e.size > h.dataSize - e.offset) {
      return Failure{label + "offset " + std::to_string(e.offset) + " and size " + std::to_string(e.size) +
                     " run past the data area (" + std::to_string(h.dataSize) + " bytes)"};
    }
    if (e.uncompressedSize > kMaxEntryBytes ||
        (e.compression == Compression::None && e.uncompressedSize != e.size)) {
      return Failure{label + "size " + std::to_string(e.uncompressedSize) + " out of range"};
    }
    if (!t.entries.empty() && !EntryLess(t.entries.back(), e)) {
      return Failure{label + "entries out of order or listed twice"};
    }
    t.entries.push_back(std::move(e));
  }
  if (!r.ok()) return Failure{"corrupt table: " + r.error()};
  if (!r.AtEnd()) return Failure{"corrupt table: " + std::to_string(r.remaining()) + " bytes left over"};
  return {};
}

}  // namespace engine::bundle
