// Entries of an app package that is an archive, read through the platform's
// asset reader: on Android the package is the APK and its "assets/" entries
// are read through the asset manager (`AAssetManager`). A package that is a
// folder (desktop) needs no reader: its entries are plain files (files.h).
//
// files.h and the bundle reader turn to the installed reader for a location
// "jar:file://" + package + "!/" + entry whose package is not a folder.
// Readers are called from any thread (workers read files).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"

namespace engine::io {

// The largest asset read whole: 1 GiB.
inline constexpr int64_t kMaxPackageAssetBytes = int64_t{1} << 30;

// The asset name of a package entry: the path below "assets/" ("assets/Android/android"
// gives "Android/android"). Nothing for an entry outside "assets/" (the asset
// reader sees nothing else) or one with an empty, "." or ".." component, a
// backslash or a NUL byte.
std::optional<std::string> PackageAssetName(std::string_view entry);

class PackageAssets {
 public:
  virtual ~PackageAssets() = default;
  // The whole asset, or the reason.
  virtual Result<std::vector<uint8_t>> Read(const std::string& assetName) const = 0;
  virtual bool Exists(const std::string& assetName) const = 0;
};

// Installs (or with nullptr removes) the reader of archive packages. Set by
// the host link before the module starts.
void SetPackageAssets(std::shared_ptr<const PackageAssets> assets);
std::shared_ptr<const PackageAssets> CurrentPackageAssets();

// A reader over Android's asset manager (an `AAssetManager*`, kept valid by
// the caller while installed). Android builds only: elsewhere the reason.
Result<std::shared_ptr<const PackageAssets>> MakeAssetManagerReader(void* assetManager);

// Reads `declaredLength` bytes through `read` (which returns the bytes it
// gave, 0 at the end, or a negative number on failure), as an asset reader
// does: the length is checked against kMaxPackageAssetBytes before anything
// is allocated, and an asset that ends early or fails is refused. `name`
// goes into the error text.
Result<std::vector<uint8_t>> ReadDeclaredLength(int64_t declaredLength,
                                                const std::function<int64_t(uint8_t*, size_t)>& read,
                                                std::string_view name);

}  // namespace engine::io
