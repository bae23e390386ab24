// The bundle writer: serialises assets into one bundle file.
//
// Deterministic: the same assets (same names, types, data, compression) give
// the same bytes, whatever the order they were added in; entries are written
// sorted by name, then type. References between assets are written by entry
// name: a material names its shader and textures, a controller its clips, an
// override controller its base controller and clips, a template the assets in
// its component descriptions; each must be an entry of this bundle or of a
// bundle open when the bundle is read. Main thread or tool thread; not shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/bundle/bundle_format.h"
#include "engine/bundle/manifest.h"
#include "engine/status.h"

namespace engine::bundle {

class BundleWriter {
 public:
  // `bundleName` is recorded in the bundle ("avatarmaterial").
  explicit BundleWriter(std::string bundleName);
  ~BundleWriter();
  BundleWriter(const BundleWriter&) = delete;
  BundleWriter& operator=(const BundleWriter&) = delete;

  // Adds an asset as an entry named by the asset's name. Fails when an entry
  // of that name and type exists already, the name is empty or too long, or
  // the asset is not consistent (its Validate()). Entries are serialised at
  // once; the asset is not kept.
  Status Add(const Asset& asset, Compression compression);
  Status Add(const Manifest& manifest);

  size_t EntryCount() const;

  // The whole file: preamble, header, table, data.
  std::vector<uint8_t> Finish() const;
  // Writes Finish() to `path` (through a temporary file renamed into place).
  Status WriteFile(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::bundle
