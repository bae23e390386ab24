// Bundle recipes: the JSON file that says what goes into one bundle.
//
// docs/CONTENT_TOOL.md describes the format. Reading a recipe checks its
// shape only (known keys, value kinds, names); whether the sources exist and
// hold what the recipe asks for is found out while packing.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/bundle/bundle_format.h"
#include "engine/status.h"

namespace content {

// One asset a recipe asks for.
struct AssetSpec {
  engine::AssetType type = engine::AssetType::Mesh;
  // The entry name; empty where the asset's own name is meant (a mesh or
  // clip named as in its glTF file).
  std::string name;
  // The source file, resolved against the recipe's folder; empty when the
  // asset needs none.
  std::string source;
  engine::bundle::Compression compression = engine::bundle::Compression::Zstd;
  // The asset's other settings, as written.
  nlohmann::json fields;
  // Where it sits in the recipe, for messages: "assets[3] (mesh 'Body')".
  std::string where;
};

struct Recipe {
  std::string path;
  // The bundle's name ("avatarbody"), as recorded in the bundle.
  std::string bundle;
  // Names of the bundles this one needs open (without ".ab").
  std::vector<std::string> dependencies;
  std::vector<AssetSpec> assets;
};

// Reads a recipe file, or fails with the reason when it cannot be read or
// breaks the format.
engine::Result<Recipe> ReadRecipe(const std::string& path);
// Reads recipe text; relative sources are resolved against `folder`.
engine::Result<Recipe> ParseRecipe(const std::string& text, const std::string& folder);

}  // namespace content
