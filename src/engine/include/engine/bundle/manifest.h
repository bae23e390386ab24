// The manifest: every bundle of a content set and its direct dependencies.
//
// It is held as the asset "AssetBundleManifest" (type manifest) of the
// manifest bundle "Android". Bundle names are listed as the content build
// names them, with ".ab" ("avatarmaterial.ab"); the resource managers strip it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/status.h"

namespace engine {

class Manifest final : public Asset {
  ENGINE_ASSET(Manifest)

 public:
  static constexpr std::string_view kAssetName = "AssetBundleManifest";

  explicit Manifest(std::string name = std::string(kAssetName));

  // Adds or replaces a bundle with its direct dependencies (in order).
  void SetBundle(std::string bundleName, std::vector<std::string> dependencies);

  // Every bundle name, sorted.
  std::vector<std::string> GetAllAssetBundles() const;
  // The direct dependencies of a bundle, in order; empty for an unknown one.
  std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
  // Every bundle it depends on, directly or not, depth first, each once (a
  // cycle is followed no further).
  std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;

  const std::map<std::string, std::vector<std::string>, std::less<>>& Bundles() const { return bundles_; }

  // Fine when usable; otherwise fails with the first rule broken (an empty name, a
  // dependency that names no listed bundle, a bundle depending on itself).
  Status Validate() const;

  std::shared_ptr<Manifest> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> bundles_;
};

}  // namespace engine
