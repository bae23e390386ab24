// Whole-file reads and the places files are named by.
//
// A location is a plain path, a "file://" URL (the rest is the path, not
// decoded), or an app-package path "jar:file://" + package + "!/" + entry
// (or "jar:" + package + "!/" + entry, as URL decoding leaves it). The package
// is a folder, whose entries are files inside it, or a zip file (an APK),
// whose entries under "assets/" are read in place (zip_archive.h); a package
// this process cannot read (an APK on some devices) is read through the
// installed asset reader (package_assets.h). Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"

namespace engine::io {

class ZipArchive;
struct ZipEntry;

// "jar:file://" + Application::DataPath() + "!/assets/Android/" + name.
std::string PackageBundlePath(std::string_view name);

// The local file a location names, or nothing for a web URL ("http://",
// "https://"), an unusable app-package path, or a location holding a NUL
// byte (the system would stop reading the path there).
std::optional<std::string> LocalPath(std::string_view location);

bool IsWebUrl(std::string_view location);

// The entry an app-package location names in a package that is a readable
// zip file. Nothing (and no failure) for any other location; the reason when
// the package is not a zip, the entry is not under "assets/" or the archive
// has no such entry.
struct PackageZipEntry {
  std::shared_ptr<const ZipArchive> archive;
  const ZipEntry* entry;  // lives as long as `archive`
};
Result<std::optional<PackageZipEntry>> FindPackageZipEntry(std::string_view location);

// True for an app-package location whose package this process cannot read,
// read through the installed asset reader (none installed: false).
bool IsPackageArchiveEntry(std::string_view location);
// Such an entry, whole, through the reader, or the reason (without the
// location).
Result<std::vector<uint8_t>> ReadPackageArchiveEntry(std::string_view location);

// True when the location names an existing regular file.
bool FileExists(std::string_view location);

// The whole file, or the reason ("... : No such file or directory"); nothing
// is logged here.
Result<std::vector<uint8_t>> ReadAllBytes(std::string_view location);
// The whole file as UTF-8 text; a leading byte-order mark is dropped, other
// bytes are kept as they are.
Result<std::string> ReadAllText(std::string_view location);

}  // namespace engine::io
