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

  Result<std::vector<uint8_t>> Read(const std::string& assetName) const override {
    AAsset* asset = AAssetManager_open(manager_, assetName.c_str(), AASSET_MODE_STREAMING);
    if (asset == nullptr) return Failure{assetName + ": no such asset in the app package"};
    auto bytes = ReadDeclaredLength(
        AAsset_getLength64(asset),
        [asset](uint8_t* into, size_t size) -> int64_t { return AAsset_read(asset, into, size); }, assetName);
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

Result<std::shared_ptr<const PackageAssets>> MakeAssetManagerReader(void* assetManager) {
  if (assetManager == nullptr) return Failure{"no asset manager given"};
  return std::shared_ptr<const PackageAssets>(
      std::make_shared<AssetManagerAssets>(static_cast<AAssetManager*>(assetManager)));
}

#else

Result<std::shared_ptr<const PackageAssets>> MakeAssetManagerReader(void*) {
  return Failure{"the asset manager is Android's; this build reads app packages that are folders"};
}

#endif

}  // namespace engine::io
