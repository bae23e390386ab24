#include "bundle_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::bundle {
namespace {

bool InRange(uint64_t offset, uint64_t size, uint64_t total, std::string& error) {
  if (offset > total || size > total - offset) {
    error = "truncated: " + std::to_string(size) + " bytes at " + std::to_string(offset) + " run past the end (" +
            std::to_string(total) + " bytes)";
    return false;
  }
  return true;
}

class FileSource final : public BundleSource {
 public:
  FileSource(int fd, uint64_t base, uint64_t size) : fd_(fd), base_(base), size_(size) {}
  ~FileSource() override { ::close(fd_); }

  uint64_t Size() const override { return size_; }

  bool Read(uint64_t offset, uint64_t size, std::vector<uint8_t>& buffer, std::span<const uint8_t>& view,
            std::string& error) const override {
    if (!InRange(offset, size, size_, error)) return false;
    buffer.resize(static_cast<size_t>(size));
    uint64_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, buffer.data() + done, static_cast<size_t>(size - done),
                                static_cast<off_t>(base_ + offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? std::string("read failed: ") + std::strerror(errno) : "truncated: the file ended early";
        return false;
      }
      done += static_cast<uint64_t>(n);
    }
    view = buffer;
    return true;
  }

 private:
  int fd_;
  uint64_t base_;
  uint64_t size_;
};

class BytesSource final : public BundleSource {
 public:
  BytesSource(std::vector<uint8_t> bytes, uint64_t base) : bytes_(std::move(bytes)), base_(base) {}

  uint64_t Size() const override { return bytes_.size() - base_; }

  bool Read(uint64_t offset, uint64_t size, std::vector<uint8_t>&, std::span<const uint8_t>& view,
            std::string& error) const override {
    if (!InRange(offset, size, Size(), error)) return false;
    view = std::span<const uint8_t>(bytes_).subspan(static_cast<size_t>(base_ + offset), static_cast<size_t>(size));
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t base_;
};

}  // namespace

std::unique_ptr<BundleSource> OpenFileSource(const std::string& path, uint64_t offset, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "not a regular file";
    return nullptr;
  }
  const auto fileSize = static_cast<uint64_t>(st.st_size);
  if (offset > fileSize) {
    ::close(fd);
    error = "truncated: the file has " + std::to_string(fileSize) + " bytes, the bundle starts at " +
            std::to_string(offset);
    return nullptr;
  }
  return std::make_unique<FileSource>(fd, offset, fileSize - offset);
}

std::unique_ptr<BundleSource> MemorySource(std::vector<uint8_t> bytes, uint64_t offset) {
  if (offset > bytes.size()) offset = bytes.size();
  return std::make_unique<BytesSource>(std::move(bytes), offset);
}

}  // namespace engine::bundle
