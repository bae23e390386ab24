// Serialisation of every asset type into bundle entry payloads and back.
// docs/BUNDLE_FORMAT.md lists each payload's fields.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/bundle/manifest.h"
#include "engine/status.h"

namespace engine::bundle {

// Finds the assets that a payload refers to by entry name.
class ReferenceResolver {
 public:
  struct Result {
    std::shared_ptr<Asset> asset;
    // True when the entry exists but failed its checks: the referring asset
    // fails too, so nothing half-loaded is handed out.
    bool failed = false;
  };
  virtual ~ReferenceResolver() = default;
  // `referrer` names the asset being decoded, for messages.
  virtual Result Resolve(std::string_view name, AssetType type, std::string_view referrer) = 0;
};

// The payload of an asset, or the reason when the asset is not consistent
// (its Validate()) or cannot be written (a reference without a name).
Result<std::vector<uint8_t>> EncodeAsset(const Asset& asset);

// The asset of a payload, decoded and checked in full, or the reason.
Result<std::shared_ptr<Asset>> DecodeAsset(AssetType type, std::string name, std::span<const uint8_t> payload,
                                           ReferenceResolver& resolver);

}  // namespace engine::bundle
