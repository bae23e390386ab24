// Where an open bundle's bytes come from: a file (mapped) from a byte offset,
// or bytes held in memory. Reads are bounds-checked against the source size
// and hand out views that live as long as the source.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/status.h"

namespace engine::bundle {

class BundleSource {
 public:
  virtual ~BundleSource() = default;
  // Bytes from the bundle start to the end of the source.
  virtual uint64_t Size() const = 0;
  // `size` bytes at `offset` (from the bundle start), or the reason.
  virtual Result<std::span<const uint8_t>> Read(uint64_t offset, uint64_t size) const = 0;
  // A mapped file: reading an entry again later costs no memory held meanwhile.
  virtual bool FileBacked() const { return false; }
};

// Opens a file; the bundle starts at byte `offset`. The reason when it cannot.
// With a `folder`, `path` must lie inside it, links included (io/files_beneath.h).
Result<std::unique_ptr<BundleSource>> OpenFileSource(const std::string& path, uint64_t offset,
                                                     const std::string& folder = {});
// Maps an open regular file (the descriptor stays the caller's); the bundle
// starts at byte `offset`. The reason when it cannot.
Result<std::unique_ptr<BundleSource>> MapFileSource(int fd, uint64_t offset);
// `size` bytes of a file from byte `begin` (a stored entry of a zip file),
// mapped in place; the bundle starts at byte `offset` of them, and reads are
// checked against the range's end, not the file's. The reason when it cannot.
Result<std::unique_ptr<BundleSource>> OpenFileRangeSource(const std::string& path, uint64_t begin, uint64_t size,
                                                          uint64_t offset);
// Bytes in memory; the bundle starts at byte `offset`.
std::unique_ptr<BundleSource> MemorySource(std::vector<uint8_t> bytes, uint64_t offset);

}  // namespace engine::bundle
