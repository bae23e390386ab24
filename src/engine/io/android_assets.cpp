// App-package reads on Android: the APK's "assets/" entries through the
// asset manager. Everything that does not need the NDK (asset names, the
// counted read, the hand-over to files.h and the bundle reader) is in
// package_assets.cpp and builds everywhere.
#include "engine/io/package_assets.h"

#ifdef __ANDROID__
#include <android/asset_manager.h>
#endif

namespace engine::io {

#ifdef __ANDROID__

namespace {

class AssetManagerAssets final : public PackageAssets {
 public:
  explicit AssetManagerAssets(AAssetManager* manager) : manager_(manager) {}

  std::optional<std::vector<uint8_t>> Read(const std::string& assetName, std::string& error) const override {
    AAsset* asset = AAssetManager_open(manager_, assetName.c_str(), AASSET_MODE_STREAMING);
    if (asset == nullptr) {
      error = assetName + ": no such asset in the app package";
      return std::nullopt;
    }
    auto bytes = ReadDeclaredLength(
        AAsset_getLength64(asset),
        [asset](uint8_t* into, size_t size) -> int64_t { return AAsset_read(asset, into, size); }, assetName, error);
    AAsset_close(asset);
    return bytes;
  }

  bool Exists(const std::string& assetName) const override {
    AAsset* asset = AAssetManager_open(manager_, assetName.c_str(), AASSET_MODE_UNKNOWN);
    if (asset == nullptr) return false;
    AAsset_close(asset);
    return true;
  }

 private:
  AAssetManager* manager_;
};

}  // namespace

std::shared_ptr<const PackageAssets> MakeAssetManagerReader(void* assetManager, std::string& error) {
  if (assetManager == nullptr) {
    error = "no asset manager given";
    return nullptr;
  }
  return std::make_shared<AssetManagerAssets>(static_cast<AAssetManager*>(assetManager));
}

#else

std::shared_ptr<const PackageAssets> MakeAssetManagerReader(void*, std::string& error) {
  error = "the asset manager is Android's; this build reads app packages that are folders";
  return nullptr;
}

#endif

}  // namespace engine::io
