// Packing: a recipe's assets built from their sources and written as one
// bundle file.
//
// Deterministic: the same recipe and sources give the same bytes. A template
// brings along what it shows unless told otherwise: the meshes of its nodes,
// their materials (built from the glTF materials with the template's shader,
// default "Standard") and those materials' textures, each named as in the
// glTF file unless the recipe lists it with a name of its own. A texture that
// cannot be decoded (KTX2 / Basis) is reported and left out; the rest is
// packed. A bundle with declared dependencies carries them in the entry
// "AssetBundleDependencies" (type manifest), which `tavo-bundle manifest`
// reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/status.h"
#include "tool/recipe.h"
#include "tool/source_cache.h"

namespace content {

// The entry that records a bundle's declared dependencies.
inline constexpr const char* kDependenciesEntry = "AssetBundleDependencies";

// The bundle file's bytes, or the first problem ("assets[2]
// (mesh 'Body'): ..."). Progress and warning lines go to `note`.
engine::Result<std::vector<uint8_t>> PackRecipe(const Recipe& recipe, const NoteFn& note);

}  // namespace content
