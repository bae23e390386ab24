// The manifest bundle of a content folder: every bundle file in the folder
// with the dependencies its recipe declared (the "AssetBundleDependencies"
// entry that packing writes), names carrying ".ab".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tool/source_cache.h"

namespace content {

// The bytes of a manifest bundle named `bundleName` for the bundle files in
// `folder` (not its subfolders). Files that are not bundle files, and
// manifest bundles themselves, are passed over. Fails, with the reason, when
// a bundle cannot be opened, two files hold bundles of one name, or a
// declared dependency is not among them.
engine::Result<std::vector<uint8_t>> BuildManifestBundle(const std::string& folder, const std::string& bundleName,
                                                         const NoteFn& note);

}  // namespace content
