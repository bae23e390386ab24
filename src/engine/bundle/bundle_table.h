// The bundle header and entry table: encoding and fully checked parsing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/bundle_format.h"
#include "engine/status.h"

namespace engine::bundle {

// Fuzzing builds let wrong checksums pass, so that the fuzzer reaches the
// checks and decoders behind them; every other build verifies them.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr bool kVerifyChecksums = false;
#else
inline constexpr bool kVerifyChecksums = true;
#endif

struct BundleHeader {
  uint32_t version = kVersion;
  uint32_t entryCount = 0;
  // From the start of the bundle (the byte after the preamble in a file).
  uint64_t tableOffset = 0;
  uint64_t tableSize = 0;
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
  uint64_t tableChecksum = 0;
};

struct BundleTable {
  std::string bundleName;
  // Sorted by name, then type; no two alike.
  std::vector<EntryInfo> entries;
};

// The 72 header bytes of a header.
std::vector<uint8_t> EncodeHeader(const BundleHeader& header);
// The table bytes of a bundle name and entries (already sorted).
std::vector<uint8_t> EncodeTable(const BundleTable& table);

// Checks the header bytes (at least kHeaderSize) against the bytes the bundle
// has (`available`, counted from the bundle start), or fails with the reason.
Status ParseHeader(std::span<const uint8_t> bytes, uint64_t available, BundleHeader& header);
// Checks and decodes the table bytes of a parsed header.
Status ParseTable(const BundleHeader& header, std::span<const uint8_t> bytes, BundleTable& table);

// Orders entries as a table keeps them.
bool EntryLess(const EntryInfo& a, const EntryInfo& b);

}  // namespace engine::bundle
