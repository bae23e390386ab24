#include "tool/recipe.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gltf/json_depth.h"
#include "tool/import_settings.h"

namespace content {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr size_t kMaxDepth = 32;

const std::set<std::string> kAvatarKinds = {"base", "hair", "cloth", "glasses", "head"};

// The keys each asset type may have besides "type", "name", "source" and
// "compression".
const std::map<engine::AssetType, std::set<std::string>>& AllowedKeys() {
  using engine::AssetType;
  static const std::map<AssetType, std::set<std::string>> keys = {
      {AssetType::Mesh, {"mesh", "skin"}},
      {AssetType::Template,
       {"node", "scene", "shader", "materials", "includeMeshes", "includeMaterials", "components", "kind"}},
      {AssetType::SceneTemplate, {"scene", "shader", "materials", "includeMeshes", "includeMaterials", "components"}},
      {AssetType::Material, {"shader", "material", "floats", "colors", "textures", "keywords"}},
      {AssetType::Texture2D, {"image", "wrap", "filter", "mipmaps", "linear"}},
      {AssetType::AnimationClip, {"animation", "root", "loop", "frameRate"}},
      {AssetType::Shader, {"vertex", "fragment", "lod"}},
      {AssetType::TextAsset, {"text"}},
      {AssetType::AnimatorController, {"default", "states"}},
      {AssetType::AnimatorOverrideController, {"base", "clips"}},
  };
  return keys;
}

// Types built from a glTF file's nodes, which take the import keys.
bool TakesImportKeys(engine::AssetType t) {
  using engine::AssetType;
  return t == AssetType::Mesh || t == AssetType::Template || t == AssetType::SceneTemplate ||
         t == AssetType::AnimationClip;
}

bool IsImportKey(const std::string& key) {
  for (const char* k : kImportKeys) {
    if (key == k) return true;
  }
  return false;
}

// Types whose recipe entries read a source file.
bool NeedsSource(engine::AssetType t) {
  using engine::AssetType;
  return t == AssetType::Mesh || t == AssetType::Template || t == AssetType::SceneTemplate ||
         t == AssetType::Texture2D || t == AssetType::AnimationClip;
}

// Types that must be named in the recipe.
bool NeedsName(engine::AssetType t) {
  using engine::AssetType;
  return t == AssetType::Shader || t == AssetType::AnimatorController || t == AssetType::AnimatorOverrideController ||
         t == AssetType::Template || t == AssetType::SceneTemplate;
}

std::string Resolve(const std::string& folder, const std::string& file) {
  const fs::path p(file);
  return p.is_absolute() ? p.lexically_normal().string() : (fs::path(folder) / p).lexically_normal().string();
}

engine::Status ReadSpec(const json& a, size_t index, const std::string& folder, engine::bundle::Compression fallback,
                        AssetSpec& desc) {
  desc.where = "assets[" + std::to_string(index) + "]";
  if (!a.is_object()) return engine::Failure{"is not an object"};
  const auto type = a.find("type");
  if (type == a.end() || !type->is_string()) return engine::Failure{"has no \"type\""};
  const auto parsed = engine::AssetTypeFromName(type->get<std::string>());
  if (!parsed || *parsed == engine::AssetType::Manifest)
    return engine::Failure{"unknown type \"" + type->get<std::string>() + "\""};
  desc.type = *parsed;
  const std::set<std::string>& allowed = AllowedKeys().at(desc.type);
  for (const auto& [key, value] : a.items()) {
    if (key == "type") continue;
    if (key == "name" || key == "source" || key == "compression" || key == "vertex" || key == "fragment") {
      if (!value.is_string() || value.get<std::string>().empty())
        return engine::Failure{"\"" + key + "\" must be a non-empty string"};
      if ((key == "vertex" || key == "fragment") && allowed.count(key) == 0)
        return engine::Failure{"unknown key \"" + key + "\""};
      continue;
    }
    if (allowed.count(key) == 0 && !(TakesImportKeys(desc.type) && IsImportKey(key))) {
      return engine::Failure{"unknown key \"" + key + "\""};
    }
    if (key == "kind" && (!value.is_string() || kAvatarKinds.count(value.get<std::string>()) == 0)) {
      return engine::Failure{"\"kind\" must be \"base\", \"hair\", \"cloth\", \"glasses\" or \"head\""};
    }
    desc.fields[key] = value;
  }
  desc.name = a.value("name", "");
  const std::string typeName(engine::AssetTypeName(desc.type));
  desc.where += " (" + typeName + (desc.name.empty() ? "" : " '" + desc.name + "'") + ")";
  if (desc.name.size() > engine::bundle::kMaxNameBytes) return engine::Failure{"the name is too long"};
  if (NeedsName(desc.type) && desc.name.empty()) return engine::Failure{"needs a \"name\""};
  if (a.contains("source")) desc.source = Resolve(folder, a["source"].get<std::string>());
  if (NeedsSource(desc.type) && desc.source.empty()) return engine::Failure{"needs a \"source\""};
  if (desc.type == engine::AssetType::TextAsset && desc.source.empty() == !desc.fields.contains("text")) {
    return engine::Failure{"needs either a \"source\" or a \"text\""};
  }
  if (desc.type == engine::AssetType::Shader) {
    if (!a.contains("vertex") || !a.contains("fragment"))
      return engine::Failure{"needs \"vertex\" and \"fragment\" files"};
    desc.fields["vertex"] = Resolve(folder, a["vertex"].get<std::string>());
    desc.fields["fragment"] = Resolve(folder, a["fragment"].get<std::string>());
  }
  if (desc.type == engine::AssetType::Material && !desc.fields.contains("shader"))
    return engine::Failure{"needs a \"shader\""};
  desc.compression = fallback;
  if (a.contains("compression")) {
    const std::string c = a["compression"].get<std::string>();
    if (c == "zstd") {
      desc.compression = engine::bundle::Compression::Zstd;
    } else if (c == "none") {
      desc.compression = engine::bundle::Compression::None;
    } else {
      return engine::Failure{"compression must be \"zstd\" or \"none\""};
    }
  }
  return {};
}

}  // namespace

engine::Result<Recipe> ParseRecipe(const std::string& text, const std::string& folder) {
  if (gltf::JsonNestingDepth(text) > kMaxDepth) {
    return engine::Failure{"nests deeper than " + std::to_string(kMaxDepth) + " levels"};
  }
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    return engine::Failure{"is not JSON"};
  }
  try {
    if (!doc.is_object()) {
      return engine::Failure{"is not a JSON object"};
    }
    for (const auto& [key, value] : doc.items()) {
      if (key != "bundle" && key != "dependencies" && key != "compression" && key != "assets") {
        return engine::Failure{"unknown key \"" + key + "\""};
      }
    }
    Recipe r;
    if (!doc.contains("bundle") || !doc["bundle"].is_string() || doc["bundle"].get<std::string>().empty() ||
        doc["bundle"].get<std::string>().size() > engine::bundle::kMaxNameBytes) {
      return engine::Failure{"needs a \"bundle\" name"};
    }
    r.bundle = doc["bundle"].get<std::string>();
    if (doc.contains("dependencies")) {
      const json& deps = doc["dependencies"];
      if (!deps.is_array()) {
        return engine::Failure{"\"dependencies\" must be a list of bundle names"};
      }
      std::set<std::string> seen;
      for (const json& d : deps) {
        if (!d.is_string() || d.get<std::string>().empty() || d.get<std::string>() == r.bundle ||
            !seen.insert(d.get<std::string>()).second) {
          return engine::Failure{"\"dependencies\" must name other bundles, each once"};
        }
        r.dependencies.push_back(d.get<std::string>());
      }
    }
    auto compression = engine::bundle::Compression::Zstd;
    if (doc.contains("compression")) {
      const json& c = doc["compression"];
      if (c == "none") {
        compression = engine::bundle::Compression::None;
      } else if (c != "zstd") {
        return engine::Failure{"\"compression\" must be \"zstd\" or \"none\""};
      }
    }
    if (!doc.contains("assets") || !doc["assets"].is_array()) {
      return engine::Failure{"needs an \"assets\" list"};
    }
    for (size_t i = 0; i < doc["assets"].size(); ++i) {
      AssetSpec desc;
      if (engine::Status read = ReadSpec(doc["assets"][i], i, folder, compression, desc); !read) {
        return engine::Failure{desc.where + ": " + read.Error()};
      }
      r.assets.push_back(std::move(desc));
    }
    return r;
  } catch (const std::exception& e) {
    return engine::Failure{e.what()};
  }
}

engine::Result<Recipe> ReadRecipe(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) return engine::Failure{"cannot be read"};
  const std::string folder = fs::absolute(fs::path(path)).parent_path().string();
  auto recipe = ParseRecipe(text.str(), folder);
  if (recipe) recipe->path = path;
  return recipe;
}

}  // namespace content
