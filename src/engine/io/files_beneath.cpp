#include "engine/io/files_beneath.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>) && defined(SYS_openat2)
#include <linux/openat2.h>
#define TAVO_HAS_OPENAT2 1
#endif
#ifdef __ANDROID__
#include <android/api-level.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/io/files.h"
#include "io/read_whole_file.h"

namespace engine::io {
namespace {

std::string Escapes(const std::string& path, const std::string& folder) {
  return path + ": leads outside its folder " + folder;
}

std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

bool Inside(const std::string& real, const std::string& realFolder) {
  if (realFolder == "/") return real.size() > 1 && real[0] == '/';
  return real.size() > realFolder.size() && real.compare(0, realFolder.size(), realFolder) == 0 &&
         real[realFolder.size()] == '/';
}

// `path` below `folder`: what is left after the folder's text and its separators.
std::optional<std::string> Below(const std::string& folder, const std::string& path) {
  if (path.compare(0, folder.size(), folder) != 0) return std::nullopt;
  size_t at = folder.size();
  while (at < path.size() && path[at] == '/') ++at;
  if (at == path.size()) return std::nullopt;
  if (at == folder.size() && !folder.empty() && folder.back() != '/') return std::nullopt;
  return path.substr(at);
}

#ifdef TAVO_HAS_OPENAT2
long Openat2(int dir, const std::string& name) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, dir, name.c_str(), &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  return fd;
}

#else
// Built against kernel headers without openat2: the real-path check only.
long Openat2(int, const std::string&) {
  errno = ENOSYS;
  return -1;
}
#endif

BeneathMode Probe() {
#ifndef TAVO_HAS_OPENAT2
  return BeneathMode::RealPathCheck;
#else
#ifdef __ANDROID__
  // The app sandbox's system call filter lets openat2 through from Android 12 on.
  if (android_get_device_api_level() < 31) return BeneathMode::RealPathCheck;
#endif
  const int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return BeneathMode::RealPathCheck;
  const long fd = Openat2(dir, ".");
  const int why = errno;
  ::close(dir);
  if (fd >= 0) {
    ::close(static_cast<int>(fd));
    return BeneathMode::Openat2;
  }
  return why == ENOSYS || why == EPERM ? BeneathMode::RealPathCheck : BeneathMode::Openat2;
#endif
}

Result<int> OpenWithOpenat2(const std::string& folder, const std::string& below, const std::string& path) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Failure{folder + ": " + std::strerror(errno)};
  const long fd = Openat2(dir, below);
  const int why = errno;
  ::close(dir);
  if (fd < 0) return Failure{why == EXDEV ? Escapes(path, folder) : path + ": " + std::strerror(why)};
  return static_cast<int>(fd);
}

Result<int> OpenWithRealPathCheck(const std::string& folder, const std::string& path) {
  const auto realFolder = RealPath(folder);
  if (!realFolder) return Failure{folder + ": " + std::strerror(errno)};
  // Where /proc is missing the path is resolved before the open; where it is
  // there, what was opened is checked, so a link swapped in between is caught.
  const auto before = RealPath(path);
  if (!before) return Failure{path + ": " + std::strerror(errno)};
  if (!Inside(*before, *realFolder)) return Failure{Escapes(path, folder)};
  const int fd = ::open(before->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Failure{path + ": " + std::strerror(errno)};
  const auto opened = RealPath("/proc/self/fd/" + std::to_string(fd));
  if (opened && !Inside(*opened, *realFolder)) {
    ::close(fd);
    return Failure{Escapes(path, folder)};
  }
  return fd;
}

}  // namespace

BeneathMode CurrentBeneathMode() {
  static const BeneathMode mode = Probe();
  return mode;
}

Result<int> OpenBeneath(const std::string& folder, const std::string& path, BeneathMode mode) {
  const auto below = Below(folder, path);
  if (!below) return Failure{path + ": not a file inside " + folder};
  return mode == BeneathMode::Openat2 ? OpenWithOpenat2(folder, *below, path) : OpenWithRealPathCheck(folder, path);
}

Result<std::vector<uint8_t>> ReadAllBytesBeneath(std::string_view folder, std::string_view location) {
  const auto path = LocalPath(location);
  const auto dir = LocalPath(folder);
  if (!path || !dir) return ReadAllBytes(location);  // an archive entry, a URL, a NUL: as usual
  const auto fd = OpenBeneath(*dir, *path);
  if (!fd) return fd.ToStatus();
  return ReadWholeFile(*fd, *path);
}

Result<std::string> ReadAllTextBeneath(std::string_view folder, std::string_view location) {
  auto bytes = ReadAllBytesBeneath(folder, location);
  if (!bytes) return bytes.ToStatus();
  return TextWithoutByteOrderMark(std::move(*bytes));
}

}  // namespace engine::io
