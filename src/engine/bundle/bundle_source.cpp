#include "bundle_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/io/files_beneath.h"

namespace engine::bundle {
namespace {

Status InRange(uint64_t offset, uint64_t size, uint64_t total) {
  if (offset > total || size > total - offset) {
    return Failure{"truncated: " + std::to_string(size) + " bytes at " + std::to_string(offset) +
                   " run past the end (" + std::to_string(total) + " bytes)"};
  }
  return {};
}

// The file mapped read-only: entries are decoded straight from the page cache
// without a copy. Bundle files are not changed while they are open (a file cut
// short under a live mapping would fault on access).
class FileSource final : public BundleSource {
 public:
  FileSource(const uint8_t* map, uint64_t mapSize, uint64_t base) : map_(map), map_size_(mapSize), base_(base) {}
  ~FileSource() override {
    if (map_ != nullptr) ::munmap(const_cast<uint8_t*>(map_), static_cast<size_t>(map_size_));
  }

  uint64_t Size() const override { return map_size_ - base_; }

  Result<std::span<const uint8_t>> Read(uint64_t offset, uint64_t size) const override {
    if (Status in = InRange(offset, size, Size()); !in) return in;
    const std::span<const uint8_t> view(map_ + base_ + offset, static_cast<size_t>(size));
    Prefault(view);
    return view;
  }
  bool FileBacked() const override { return true; }

 private:
  // A large entry is about to be read through: map its pages in one call
  // rather than one fault at a time (a hint; older kernels ignore it).
  static void Prefault(std::span<const uint8_t> view) {
#ifdef MADV_POPULATE_READ
    if (view.size() < (size_t{1} << 20)) return;
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(view.data()) & ~(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(view.data() + view.size());
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
#else
    (void)view;
#endif
  }

  const uint8_t* map_;
  uint64_t map_size_;
  uint64_t base_;
};

class BytesSource final : public BundleSource {
 public:
  BytesSource(std::vector<uint8_t> bytes, uint64_t base) : bytes_(std::move(bytes)), base_(base) {}

  uint64_t Size() const override { return bytes_.size() - base_; }

  Result<std::span<const uint8_t>> Read(uint64_t offset, uint64_t size) const override {
    if (Status in = InRange(offset, size, Size()); !in) return in;
    return std::span<const uint8_t>(bytes_).subspan(static_cast<size_t>(base_ + offset), static_cast<size_t>(size));
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t base_;
};

// Maps `size` bytes from byte `begin` of an open regular file; the bundle
// starts at byte `offset` of them. Mappings start on a page: the range's first
// page is mapped from its start.
Result<std::unique_ptr<BundleSource>> MapRange(int fd, uint64_t begin, uint64_t size, uint64_t offset) {
  const auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  const uint64_t mapStart = begin - begin % page;
  const uint64_t lead = begin - mapStart;
  const uint8_t* map = nullptr;
  if (lead + size > 0) {
    void* p = ::mmap(nullptr, static_cast<size_t>(lead + size), PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(mapStart));
    if (p == MAP_FAILED) return Failure{std::string("cannot map the file: ") + std::strerror(errno)};
    map = static_cast<const uint8_t*>(p);
  }
  return std::make_unique<FileSource>(map, lead + size, lead + offset);
}

Result<uint64_t> RegularFileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Failure{"not a regular file"};
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace

Result<std::unique_ptr<BundleSource>> OpenFileSource(const std::string& path, uint64_t offset,
                                                     const std::string& folder) {
  int fd = -1;
  if (folder.empty()) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure{std::strerror(errno)};
  } else {
    const Result<int> opened = io::OpenBeneath(folder, path);
    if (!opened) return opened.ToStatus();
    fd = *opened;
  }
  auto source = MapFileSource(fd, offset);
  ::close(fd);  // the mapping stays valid without the descriptor
  return source;
}

Result<std::unique_ptr<BundleSource>> MapFileSource(int fd, uint64_t offset) {
  const Result<uint64_t> size = RegularFileSize(fd);
  if (!size) return size.ToStatus();
  const uint64_t fileSize = *size;
  if (offset > fileSize) {
    return Failure{"truncated: the file has " + std::to_string(fileSize) + " bytes, the bundle starts at " +
                   std::to_string(offset)};
  }
  return MapRange(fd, 0, fileSize, offset);
}

Result<std::unique_ptr<BundleSource>> OpenFileRangeSource(const std::string& path, uint64_t begin, uint64_t size,
                                                          uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{std::strerror(errno)};
  auto source = [&]() -> Result<std::unique_ptr<BundleSource>> {
    const Result<uint64_t> regular = RegularFileSize(fd);
    if (!regular) return regular.ToStatus();
    const uint64_t fileSize = *regular;
    if (begin > fileSize || size > fileSize - begin) {
      return Failure{"truncated: " + std::to_string(size) + " bytes at " + std::to_string(begin) +
                     " run past the end of the file (" + std::to_string(fileSize) + " bytes)"};
    }
    if (offset > size) {
      return Failure{"truncated: the file has " + std::to_string(size) + " bytes, the bundle starts at " +
                     std::to_string(offset)};
    }
    return MapRange(fd, begin, size, offset);
  }();
  ::close(fd);  // the mapping stays valid without the descriptor
  return source;
}

std::unique_ptr<BundleSource> MemorySource(std::vector<uint8_t> bytes, uint64_t offset) {
  if (offset > bytes.size()) offset = bytes.size();
  return std::make_unique<BytesSource>(std::move(bytes), offset);
}

}  // namespace engine::bundle
