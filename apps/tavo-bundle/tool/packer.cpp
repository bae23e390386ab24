#include "tool/packer.h"

#include <utility>
#include <vector>

#include "engine/bundle/manifest.h"
#include "tool/import_settings.h"
#include "tool/packer_builders.h"
#include "tool/recipe_fields.h"

namespace content {

using engine::bundle::Compression;
using nlohmann::json;

engine::Status Packer::Run() {
  std::string error;
  for (const AssetSpec& desc : recipe_.assets) {
    if (!Claim(desc, error)) return engine::Failure{desc.where + ": " + error};
  }
  for (const AssetSpec& desc : recipe_.assets) {
    if (!Build(desc, error)) return engine::Failure{desc.where + ": " + error};
  }
  if (!recipe_.dependencies.empty()) {
    engine::Manifest deps(kDependenciesEntry);
    std::vector<std::string> names;
    for (const std::string& d : recipe_.dependencies) {
      names.push_back(d + ".ab");
      deps.SetBundle(d + ".ab", {});
    }
    deps.SetBundle(recipe_.bundle + ".ab", std::move(names));
    if (engine::Status added = writer_.Add(deps); !added) return added;
  }
  return {};
}

bool Packer::Add(const engine::Asset& asset, Compression compression, std::string& error) {
  const engine::Status added = writer_.Add(asset, compression);
  if (!added) error = added.Error();
  return added.Ok();
}

const gltf::GltfImport* Packer::Gltf(const std::string& source, const gltf::ImportOptions* options,
                                     std::string& error) {
  if (!IsGltf(source)) {
    error = "'" + source + "' is not a glTF file (.gltf, .glb or .vrm)";
    return nullptr;
  }
  if (options == nullptr) {
    // The import an asset built from the file's nodes makes, so that the
    // file is read (and its warnings said) once.
    for (const AssetSpec& other : recipe_.assets) {
      if (other.source == source && (other.type == engine::AssetType::Mesh || other.type == engine::AssetType::Template ||
                                     other.type == engine::AssetType::SceneTemplate ||
                                     other.type == engine::AssetType::AnimationClip)) {
        return Gltf(other, error);
      }
    }
  }
  const gltf::GltfImport* imp = options ? cache_.Gltf(source, *options, error) : cache_.AnyGltf(source, error);
  if (imp == nullptr) error = "'" + source + "': " + error;
  return imp;
}

const gltf::GltfImport* Packer::Gltf(const AssetSpec& desc, std::string& error) {
  gltf::ImportOptions options;
  const std::string kind = desc.fields.is_object() ? desc.fields.value("kind", "") : "";
  if (!ReadImportOptions(desc.fields, kind == "base" || kind == "head", options, error)) return nullptr;
  options.humanoidNames = kind == "base";
  return Gltf(desc.source, &options, error);
}

const gltf::ImportedMesh* Packer::SelectMesh(const gltf::GltfImport& imp, const json& f, std::string& error) {
  if (f.contains("mesh") && f["mesh"].is_string()) {
    if (const gltf::ImportedMesh* m = imp.FindMesh(f["mesh"].get<std::string>());
        m != nullptr && !f.contains("skin")) {
      return m;
    }
  }
  const int count = static_cast<int>(imp.model().meshes.size());
  int mesh = Pick(
      f, "mesh", count,
      [&](const std::string& name) {
        for (int i = 0; i < count; ++i) {
          if (imp.model().meshes[static_cast<size_t>(i)].name == name) return i;
        }
        return -1;
      },
      error);
  if (!error.empty()) return nullptr;
  if (mesh < 0) {
    if (imp.meshes().size() != 1) {
      error = "needs \"mesh\": the source has " + std::to_string(imp.meshes().size()) + " meshes";
      return nullptr;
    }
    return &imp.meshes().front();
  }
  const int skinCount = static_cast<int>(imp.model().skins.size());
  const int skin = Pick(
      f, "skin", skinCount,
      [&](const std::string& name) {
        for (int i = 0; i < skinCount; ++i) {
          if (imp.model().skins[static_cast<size_t>(i)].name == name) return i;
        }
        return -1;
      },
      error);
  if (!error.empty()) return nullptr;
  for (const gltf::ImportedMesh& m : imp.meshes()) {
    if (m.mesh == mesh && (skin < 0 || m.skin == skin)) return &m;
  }
  error = "the source has no such mesh and skin";
  return nullptr;
}

bool Packer::Claim(const AssetSpec& desc, std::string& error) {
  if (desc.source.empty() || !IsGltf(desc.source)) return true;
  if (desc.type == engine::AssetType::Mesh) {
    const gltf::GltfImport* imp = Gltf(desc, error);
    const gltf::ImportedMesh* m = imp ? SelectMesh(*imp, desc.fields, error) : nullptr;
    if (m == nullptr) return false;
    mesh_names_.emplace(m, desc.name.empty() ? m->name : desc.name);
  } else if (desc.type == engine::AssetType::Material && desc.fields.contains("material")) {
    const gltf::GltfImport* imp = Gltf(desc.source, nullptr, error);
    if (imp == nullptr) return false;
    const int index = PickMaterial(*imp, desc.fields, error);
    if (index < 0) return false;
    material_names_.emplace(SourceIndex{desc.source, index},
                            desc.name.empty() ? imp->Material(index).name : desc.name);
  } else if (desc.type == engine::AssetType::Texture2D) {
    const gltf::GltfImport* imp = Gltf(desc.source, nullptr, error);
    if (imp == nullptr) return false;
    const int image = PickImage(*imp, desc.fields, error);
    if (image < 0) return false;
    texture_names_.emplace(SourceIndex{desc.source, image}, desc.name.empty() ? imp->ImageName(image) : desc.name);
  }
  return true;
}

int Packer::PickMaterial(const gltf::GltfImport& imp, const json& f, std::string& error) {
  return Pick(
      f, "material", imp.MaterialCount(), [&](const std::string& n) { return imp.FindMaterial(n); }, error);
}

int Packer::PickImage(const gltf::GltfImport& imp, const json& f, std::string& error) {
  const int image = Pick(
      f, "image", imp.ImageCount(), [&](const std::string& n) { return imp.FindImage(n); }, error);
  if (image < 0 && error.empty()) error = "needs \"image\" (a glTF image name or index)";
  return image;
}

bool Packer::Build(const AssetSpec& desc, std::string& error) {
  switch (desc.type) {
    case engine::AssetType::Mesh:
      return BuildMesh(desc, error);
    case engine::AssetType::Template:
    case engine::AssetType::SceneTemplate:
      return BuildTemplate(desc, error);
    case engine::AssetType::Material:
      return BuildMaterial(desc, error);
    case engine::AssetType::Texture2D:
      return BuildTexture(desc, error);
    case engine::AssetType::AnimationClip:
      return BuildClip(desc, error);
    case engine::AssetType::Shader:
      return BuildShader(desc, error);
    case engine::AssetType::TextAsset:
      return BuildText(desc, error);
    case engine::AssetType::AnimatorController:
      return BuildController(desc, error);
    case engine::AssetType::AnimatorOverrideController:
      return BuildOverride(desc, error);
    case engine::AssetType::Manifest:
      break;
  }
  error = "cannot be packed";
  return false;
}

bool Packer::AddMesh(const gltf::ImportedMesh& m, const std::string& name, Compression compression,
                     std::string& error) {
  if (!m.built.mesh) {
    error = m.error;
    return false;
  }
  if (m.built.mesh->Name() == name) return Add(*m.built.mesh, compression, error);
  const auto renamed = m.built.mesh->Copy();
  renamed->SetName(name);
  return Add(*renamed, compression, error);
}

engine::Result<std::vector<uint8_t>> PackRecipe(const Recipe& recipe, const NoteFn& note) {
  Packer packer(recipe, note);
  if (engine::Status run = packer.Run(); !run) return run;
  return packer.Finish();
}

}  // namespace content
