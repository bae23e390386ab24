#include "engine/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/application.h"
#include "engine/io/package_assets.h"
#include "engine/io/zip_archive.h"
#include "io/read_whole_file.h"

namespace engine::io {
namespace {

constexpr std::string_view kJarPrefix = "jar:file://";
// The same location once URL decoding has taken every "file://" out of it.
constexpr std::string_view kJarPathPrefix = "jar:";
constexpr std::string_view kFilePrefix = "file://";

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// An app-package location split at "!/".
struct PackageLocation {
  std::string package;
  std::string_view entry;
};

std::optional<PackageLocation> SplitPackageLocation(std::string_view location) {
  std::string_view rest;
  if (StartsWith(location, kJarPrefix)) {
    rest = location.substr(kJarPrefix.size());
  } else if (StartsWith(location, kJarPathPrefix)) {
    rest = location.substr(kJarPathPrefix.size());
  } else {
    return std::nullopt;
  }
  const size_t bang = rest.find("!/");
  if (bang == std::string_view::npos) return std::nullopt;
  return PackageLocation{std::string(rest.substr(0, bang)), rest.substr(bang + 2)};
}

// An entry of an app package that is an archive this process cannot open
// itself, with the reader installed for it.
struct ArchiveEntry {
  std::shared_ptr<const PackageAssets> assets;
  std::string name;
};

std::optional<ArchiveEntry> ArchiveEntryOf(std::string_view location) {
  const auto split = SplitPackageLocation(location);
  if (!split || IsDirectory(split->package) || IsReadableFile(split->package)) return std::nullopt;
  auto assets = CurrentPackageAssets();
  auto name = PackageAssetName(split->entry);
  if (!assets || !name) return std::nullopt;
  return ArchiveEntry{std::move(assets), std::move(*name)};
}

}  // namespace

Result<std::optional<PackageZipEntry>> FindPackageZipEntry(std::string_view location) {
  if (location.find('\0') != std::string_view::npos) return std::optional<PackageZipEntry>();
  const auto split = SplitPackageLocation(location);
  if (!split || !IsReadableFile(split->package)) return std::optional<PackageZipEntry>();
  const auto name = PackageAssetName(split->entry);
  if (!name) return Failure{std::string(split->entry) + ": not an entry under assets/ of the app package"};
  auto archive = OpenPackageArchive(split->package);
  if (!archive) return archive.ToStatus();
  const ZipEntry* entry = (*archive)->Find(split->entry);
  if (entry == nullptr) return Failure{std::string(split->entry) + ": no such entry in " + split->package};
  return std::optional<PackageZipEntry>(PackageZipEntry{std::move(*archive), entry});
}

bool IsPackageArchiveEntry(std::string_view location) { return ArchiveEntryOf(location).has_value(); }

Result<std::vector<uint8_t>> ReadPackageArchiveEntry(std::string_view location) {
  const auto entry = ArchiveEntryOf(location);
  if (!entry) return Failure{"not an entry of an app package read through an asset reader"};
  return entry->assets->Read(entry->name);
}

std::string PackageBundlePath(std::string_view name) {
  return std::string(kJarPrefix) + Application::DataPath() + "!/assets/Android/" + std::string(name);
}

bool IsWebUrl(std::string_view location) {
  return StartsWith(location, "http://") || StartsWith(location, "https://");
}

std::optional<std::string> LocalPath(std::string_view location) {
  // The system would read the path only up to the NUL: a different file.
  if (location.find('\0') != std::string_view::npos) return std::nullopt;
  if (auto split = SplitPackageLocation(location)) {
    // A package that is a folder (desktop); a zip file or the installed
    // asset reader's package is read through FindPackageZipEntry or the reader.
    if (!IsDirectory(split->package)) return std::nullopt;
    std::string& package = split->package;
    if (!package.empty() && package.back() == '/') package.pop_back();
    return package + "/" + std::string(split->entry);
  }
  if (StartsWith(location, kJarPathPrefix)) return std::nullopt;  // no "!/": no entry named
  if (StartsWith(location, kFilePrefix)) return std::string(location.substr(kFilePrefix.size()));
  if (IsWebUrl(location)) return std::nullopt;
  return std::string(location);
}

bool FileExists(std::string_view location) {
  const auto path = LocalPath(location);
  if (!path) {
    const auto zip = FindPackageZipEntry(location);
    if (zip && *zip) return true;
    const auto entry = ArchiveEntryOf(location);
    return entry && entry->assets->Exists(entry->name);
  }
  struct stat st {};
  return path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::vector<uint8_t>> ReadAllBytes(std::string_view location) {
  const auto path = LocalPath(location);
  if (!path) {
    const auto zip = FindPackageZipEntry(location);
    if (!zip) return Failure{std::string(location) + ": " + zip.Error()};
    if (*zip) {
      auto bytes = (*zip)->archive->Read(*(*zip)->entry);
      if (!bytes) return Failure{std::string(location) + ": " + bytes.Error()};
      return bytes;
    }
    if (IsPackageArchiveEntry(location)) {
      auto bytes = ReadPackageArchiveEntry(location);
      if (!bytes) return Failure{std::string(location) + ": " + bytes.Error()};
      return bytes;
    }
    const size_t nul = location.find('\0');
    return Failure{nul != std::string_view::npos ? std::string(location.substr(0, nul)) + ": the path holds a NUL byte"
                                                 : std::string(location) + ": not a local file"};
  }
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{*path + ": " + std::strerror(errno)};
  return ReadWholeFile(fd, *path);
}

Result<std::vector<uint8_t>> ReadWholeFile(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure{path + ": not a regular file"};
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? std::strerror(errno) : "file shrank while being read";
      ::close(fd);
      return Failure{path + ": " + why};
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return bytes;
}

std::string TextWithoutByteOrderMark(std::vector<uint8_t> bytes) {
  size_t skip = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

Result<std::string> ReadAllText(std::string_view location) {
  auto bytes = ReadAllBytes(location);
  if (!bytes) return bytes.ToStatus();
  return TextWithoutByteOrderMark(std::move(*bytes));
}

}  // namespace engine::io
