// An app package that is a zip file (an APK, or any zip with the same
// layout), read in place: its central directory is read once with minizip,
// then each entry is found by name at the byte offset where its data starts.
// A stored entry is read (or mapped, by the bundle reader) straight from the
// file; a deflated one is inflated whole. Every read is checked against the
// entry's own end and the file's size as the directory declares them.
//
// An archive is immutable once open: any thread may read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/status.h"

namespace engine::io {

struct ZipEntry {
  std::string name;
  uint64_t dataOffset = 0;  // where the entry's stored bytes start in the file
  uint64_t storedSize = 0;  // bytes in the file
  uint64_t size = 0;        // bytes once inflated (== storedSize when stored)
  bool deflated = false;
  uint32_t crc = 0;
};

class ZipArchive {
 public:
  // Reads the central directory and every entry's local header. The reason
  // for a file that is not a zip or is cut short, or an entry compressed
  // other than by deflate.
  static Result<std::shared_ptr<const ZipArchive>> Open(const std::string& path);

  const std::string& Path() const { return path_; }

  // The entry of that name (the full name: "assets/Android/android"), or
  // nullptr.
  const ZipEntry* Find(std::string_view name) const;

  // Fails, with the reason naming the entry, when the entry's stored bytes
  // run past the end of the file.
  Status CheckInFile(const ZipEntry& entry) const;

  // The entry whole: a stored one read from the file, a deflated one
  // inflated, and either checked against its CRC. Entries over
  // kMaxPackageAssetBytes, and deflated ones declaring more than deflate can
  // give, are refused before anything is allocated.
  Result<std::vector<uint8_t>> Read(const ZipEntry& entry) const;

 private:
  std::string path_;
  uint64_t file_size_ = 0;
  std::vector<ZipEntry> entries_;
  std::unordered_map<std::string, size_t> by_name_;
};

// The archive at `path`, opened once and shared while the file stays the same
// (same size, modification time and inode); a few recent archives are kept.
// The reason when it cannot be opened.
Result<std::shared_ptr<const ZipArchive>> OpenPackageArchive(const std::string& path);

}  // namespace engine::io
