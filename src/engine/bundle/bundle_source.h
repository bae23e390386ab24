// Where an open bundle's bytes come from: a file (mapped) from a byte offset,
// or bytes held in memory. Reads are bounds-checked against the source size
// and hand out views that live as long as the source.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::bundle {

class BundleSource {
 public:
  virtual ~BundleSource() = default;
  // Bytes from the bundle start to the end of the source.
  virtual uint64_t Size() const = 0;
  // `size` bytes at `offset` (from the bundle start) in `view`. False with
  // the reason.
  virtual bool Read(uint64_t offset, uint64_t size, std::span<const uint8_t>& view, std::string& error) const = 0;
  // A mapped file: reading an entry again later costs no memory held meanwhile.
  virtual bool FileBacked() const { return false; }
};

// Opens a file; the bundle starts at byte `offset`. nullptr with the reason.
// With a `folder`, `path` must lie inside it, links included (io/files_beneath.h).
std::unique_ptr<BundleSource> OpenFileSource(const std::string& path, uint64_t offset, std::string& error,
                                             const std::string& folder = {});
// Maps an open regular file (the descriptor stays the caller's); the bundle
// starts at byte `offset`. nullptr with the reason.
std::unique_ptr<BundleSource> MapFileSource(int fd, uint64_t offset, std::string& error);
// `size` bytes of a file from byte `begin` (a stored entry of a zip file),
// mapped in place; the bundle starts at byte `offset` of them, and reads are
// checked against the range's end, not the file's. nullptr with the reason.
std::unique_ptr<BundleSource> OpenFileRangeSource(const std::string& path, uint64_t begin, uint64_t size,
                                                  uint64_t offset, std::string& error);
// Bytes in memory; the bundle starts at byte `offset`.
std::unique_ptr<BundleSource> MemorySource(std::vector<uint8_t> bytes, uint64_t offset);

}  // namespace engine::bundle
