#include "engine/io/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/io/package_assets.h"

namespace engine::io {
namespace {

constexpr uLong kStored = 0;
constexpr uLong kDeflated = Z_DEFLATED;
constexpr uint64_t kMaxDeflateRatio = 1032;

// Closes a minizip handle on every way out.
struct ZipHandle {
  unzFile file;
  ~ZipHandle() {
    if (file != nullptr) unzClose(file);
  }
};

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

Status ReadAt(int fd, uint64_t offset, uint8_t* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failure{n < 0 ? std::strerror(errno) : "the file shrank while being read"};
    done += static_cast<size_t>(n);
  }
  return {};
}

// Sizes are at most kMaxPackageAssetBytes, within zlib's uInt counts.
Status Inflate(const ZipEntry& entry, std::vector<uint8_t>& stored, std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(entry.size));
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Failure{entry.name + ": cannot start inflating"};
  z.next_in = stored.data();
  z.avail_in = static_cast<uInt>(stored.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  const uint64_t made = z.total_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END || made != entry.size) {
    return Failure{entry.name + ": the deflated data is damaged or does not give its declared " +
                   std::to_string(entry.size) + " bytes"};
  }
  return {};
}

}  // namespace

Result<std::shared_ptr<const ZipArchive>> ZipArchive::Open(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Failure{path + ": " + std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) return Failure{path + ": not a regular file"};
  ZipHandle zip{unzOpen64(path.c_str())};
  if (zip.file == nullptr) return Failure{path + ": not a zip archive (no central directory: not a zip, or cut short)"};
  auto archive = std::make_shared<ZipArchive>();
  archive->path_ = path;
  archive->file_size_ = static_cast<uint64_t>(st.st_size);
  std::vector<char> name(UINT16_MAX + 1);
  int rc = unzGoToFirstFile(zip.file);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(zip.file)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.file, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK) {
      return Failure{path + ": a central directory record cannot be read"};
    }
    ZipEntry entry;
    entry.name.assign(name.data(), std::min<size_t>(info.size_filename, name.size() - 1));
    if (entry.name.empty() || entry.name.back() == '/') continue;  // a folder
    if (info.compression_method != kStored && info.compression_method != kDeflated) {
      return Failure{path + ": " + entry.name + " is compressed with method " +
                     std::to_string(info.compression_method) + ", which is not read: store it uncompressed (zip -0)"};
    }
    // Opened raw, only to read the local header: the data starts after it.
    if (unzOpenCurrentFile2(zip.file, nullptr, nullptr, 1) != UNZ_OK) {
      return Failure{path + ": " + entry.name + ": the local header does not match the central directory"};
    }
    entry.dataOffset = unzGetCurrentFileZStreamPos64(zip.file);
    unzCloseCurrentFile(zip.file);
    entry.storedSize = info.compressed_size;
    entry.size = info.uncompressed_size;
    entry.deflated = info.compression_method == kDeflated;
    entry.crc = static_cast<uint32_t>(info.crc);
    if (!entry.deflated && entry.size != entry.storedSize) {
      return Failure{path + ": " + entry.name + " is stored, yet declares " + std::to_string(entry.storedSize) +
                     " stored and " + std::to_string(entry.size) + " bytes"};
    }
    if (archive->by_name_.emplace(entry.name, archive->entries_.size()).second) {
      archive->entries_.push_back(std::move(entry));
    }
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) return Failure{path + ": the central directory is damaged"};
  return archive;
}

const ZipEntry* ZipArchive::Find(std::string_view name) const {
  const auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : &entries_[it->second];
}

Status ZipArchive::CheckInFile(const ZipEntry& entry) const {
  if (entry.dataOffset > file_size_ || entry.storedSize > file_size_ - entry.dataOffset) {
    return Failure{entry.name + ": its " + std::to_string(entry.storedSize) + " bytes at " +
                   std::to_string(entry.dataOffset) + " run past the end of " + path_ + " (" +
                   std::to_string(file_size_) + " bytes)"};
  }
  return {};
}

Result<std::vector<uint8_t>> ZipArchive::Read(const ZipEntry& entry) const {
  if (Status inFile = CheckInFile(entry); !inFile) return inFile;
  if (std::max(entry.size, entry.storedSize) > static_cast<uint64_t>(kMaxPackageAssetBytes)) {
    return Failure{entry.name + ": " + std::to_string(std::max(entry.size, entry.storedSize)) +
                   " bytes, over the limit of " + std::to_string(kMaxPackageAssetBytes)};
  }
  // Deflate gives at most about 1032 bytes for each byte: a larger declared
  // size is a lie, refused before the buffer for it is allocated.
  if (entry.deflated && entry.size > entry.storedSize * kMaxDeflateRatio + 64) {
    return Failure{entry.name + ": declares " + std::to_string(entry.size) + " bytes from " +
                   std::to_string(entry.storedSize) + " deflated bytes, more than deflate can give"};
  }
  Fd file{::open(path_.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return Failure{path_ + ": " + std::strerror(errno)};
  std::vector<uint8_t> stored(static_cast<size_t>(entry.storedSize));
  if (Status read = ReadAt(file.fd, entry.dataOffset, stored.data(), stored.size()); !read) {
    return Failure{entry.name + ": " + read.Error()};
  }
  std::vector<uint8_t> bytes;
  if (!entry.deflated) {
    bytes = std::move(stored);
  } else if (Status inflated = Inflate(entry, stored, bytes); !inflated) {
    return inflated;
  }
  if (crc32_z(0, bytes.data(), bytes.size()) != entry.crc) {
    return Failure{entry.name + ": CRC mismatch (the package is damaged)"};
  }
  return bytes;
}

Result<std::shared_ptr<const ZipArchive>> OpenPackageArchive(const std::string& path) {
  struct Opened {
    std::string path;
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    std::shared_ptr<const ZipArchive> archive;
  };
  constexpr size_t kKept = 4;
  static std::mutex mutex;
  // Most recent first. Never destroyed: workers may still read at exit.
  static auto& opened = *new std::vector<Opened>();

  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Failure{path + ": " + std::strerror(errno)};
  const auto same = [&](const Opened& o) {
    return o.path == path && o.device == st.st_dev && o.inode == st.st_ino && o.size == st.st_size &&
           o.modified.tv_sec == st.st_mtim.tv_sec && o.modified.tv_nsec == st.st_mtim.tv_nsec;
  };
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = std::find_if(opened.begin(), opened.end(), same);
    if (it != opened.end()) {
      std::rotate(opened.begin(), it, it + 1);
      return opened.front().archive;
    }
  }
  // Read outside the lock: another thread may open the same file meanwhile;
  // both get a complete archive.
  auto read = ZipArchive::Open(path);
  if (!read) return read;
  std::shared_ptr<const ZipArchive> archive = std::move(*read);
  std::lock_guard<std::mutex> lock(mutex);
  std::erase_if(opened, [&](const Opened& o) { return o.path == path; });
  opened.insert(opened.begin(), Opened{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, archive});
  if (opened.size() > kKept) opened.resize(kKept);
  return archive;
}

}  // namespace engine::io
