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
  for (const AssetSpec& desc : recipe_.assets) {
    if (engine::Status claimed = Claim(desc); !claimed) return engine::Failure{desc.where + ": " + claimed.Error()};
  }
  for (const AssetSpec& desc : recipe_.assets) {
    if (engine::Status built = Build(desc); !built) return engine::Failure{desc.where + ": " + built.Error()};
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

engine::Status Packer::Add(const engine::Asset& asset, Compression compression) {
  return writer_.Add(asset, compression);
}

engine::Result<const gltf::GltfImport*> Packer::Gltf(const std::string& source, const gltf::ImportOptions* options) {
  if (!IsGltf(source)) return engine::Failure{"'" + source + "' is not a glTF file (.gltf, .glb or .vrm)"};
  if (options == nullptr) {
    // The import an asset built from the file's nodes makes, so that the
    // file is read (and its warnings said) once.
    for (const AssetSpec& other : recipe_.assets) {
      if (other.source == source && (other.type == engine::AssetType::Mesh || other.type == engine::AssetType::Template ||
                                     other.type == engine::AssetType::SceneTemplate ||
                                     other.type == engine::AssetType::AnimationClip)) {
        return Gltf(other);
      }
    }
  }
  engine::Result<const gltf::GltfImport*> imp = options ? cache_.Gltf(source, *options) : cache_.AnyGltf(source);
  if (!imp) return engine::Failure{"'" + source + "': " + imp.Error()};
  return imp;
}

engine::Result<const gltf::GltfImport*> Packer::Gltf(const AssetSpec& desc) {
  const std::string kind = desc.fields.is_object() ? desc.fields.value("kind", "") : "";
  engine::Result<gltf::ImportOptions> options = ReadImportOptions(desc.fields, kind == "base" || kind == "head");
  if (!options) return options.ToStatus();
  options->humanoidNames = kind == "base";
  return Gltf(desc.source, &*options);
}

engine::Result<const gltf::ImportedMesh*> Packer::SelectMesh(const gltf::GltfImport& imp, const json& f) {
  if (f.contains("mesh") && f["mesh"].is_string()) {
    if (const gltf::ImportedMesh* m = imp.FindMesh(f["mesh"].get<std::string>());
        m != nullptr && !f.contains("skin")) {
      return m;
    }
  }
  const int count = static_cast<int>(imp.model().meshes.size());
  const engine::Result<int> mesh = Pick(f, "mesh", count, [&](const std::string& name) {
    for (int i = 0; i < count; ++i) {
      if (imp.model().meshes[static_cast<size_t>(i)].name == name) return i;
    }
    return -1;
  });
  if (!mesh) return mesh.ToStatus();
  if (*mesh < 0) {
    if (imp.meshes().size() != 1) {
      return engine::Failure{"needs \"mesh\": the source has " + std::to_string(imp.meshes().size()) + " meshes"};
    }
    return &imp.meshes().front();
  }
  const int skinCount = static_cast<int>(imp.model().skins.size());
  const engine::Result<int> skin = Pick(f, "skin", skinCount, [&](const std::string& name) {
    for (int i = 0; i < skinCount; ++i) {
      if (imp.model().skins[static_cast<size_t>(i)].name == name) return i;
    }
    return -1;
  });
  if (!skin) return skin.ToStatus();
  for (const gltf::ImportedMesh& m : imp.meshes()) {
    if (m.mesh == *mesh && (*skin < 0 || m.skin == *skin)) return &m;
  }
  return engine::Failure{"the source has no such mesh and skin"};
}

engine::Status Packer::Claim(const AssetSpec& desc) {
  if (desc.source.empty() || !IsGltf(desc.source)) return {};
  if (desc.type == engine::AssetType::Mesh) {
    const engine::Result<const gltf::GltfImport*> imp = Gltf(desc);
    if (!imp) return imp.ToStatus();
    const engine::Result<const gltf::ImportedMesh*> m = SelectMesh(**imp, desc.fields);
    if (!m) return m.ToStatus();
    mesh_names_.emplace(*m, desc.name.empty() ? (*m)->name : desc.name);
  } else if (desc.type == engine::AssetType::Material && desc.fields.contains("material")) {
    const engine::Result<const gltf::GltfImport*> imp = Gltf(desc.source, nullptr);
    if (!imp) return imp.ToStatus();
    const engine::Result<int> index = PickMaterial(**imp, desc.fields);
    if (!index) return index.ToStatus();
    // An absent "material" key is ruled out above.
    material_names_.emplace(SourceIndex{desc.source, *index},
                            desc.name.empty() ? (*imp)->Material(*index).name : desc.name);
  } else if (desc.type == engine::AssetType::Texture2D) {
    const engine::Result<const gltf::GltfImport*> imp = Gltf(desc.source, nullptr);
    if (!imp) return imp.ToStatus();
    const engine::Result<int> image = PickImage(**imp, desc.fields);
    if (!image) return image.ToStatus();
    texture_names_.emplace(SourceIndex{desc.source, *image},
                           desc.name.empty() ? (*imp)->ImageName(*image) : desc.name);
  }
  return {};
}

engine::Result<int> Packer::PickMaterial(const gltf::GltfImport& imp, const json& f) {
  return Pick(f, "material", imp.MaterialCount(), [&](const std::string& n) { return imp.FindMaterial(n); });
}

engine::Result<int> Packer::PickImage(const gltf::GltfImport& imp, const json& f) {
  engine::Result<int> image = Pick(f, "image", imp.ImageCount(), [&](const std::string& n) { return imp.FindImage(n); });
  if (image && *image < 0) return engine::Failure{"needs \"image\" (a glTF image name or index)"};
  return image;
}

engine::Status Packer::Build(const AssetSpec& desc) {
  switch (desc.type) {
    case engine::AssetType::Mesh:
      return BuildMesh(desc);
    case engine::AssetType::Template:
    case engine::AssetType::SceneTemplate:
      return BuildTemplate(desc);
    case engine::AssetType::Material:
      return BuildMaterial(desc);
    case engine::AssetType::Texture2D:
      return BuildTexture(desc);
    case engine::AssetType::AnimationClip:
      return BuildClip(desc);
    case engine::AssetType::Shader:
      return BuildShader(desc);
    case engine::AssetType::TextAsset:
      return BuildText(desc);
    case engine::AssetType::AnimatorController:
      return BuildController(desc);
    case engine::AssetType::AnimatorOverrideController:
      return BuildOverride(desc);
    case engine::AssetType::Manifest:
      break;
  }
  return engine::Failure{"cannot be packed"};
}

engine::Status Packer::AddMesh(const gltf::ImportedMesh& m, const std::string& name, Compression compression) {
  if (!m.built.mesh) return engine::Failure{m.error};
  if (m.built.mesh->Name() == name) return Add(*m.built.mesh, compression);
  const auto renamed = m.built.mesh->Copy();
  renamed->SetName(name);
  return Add(*renamed, compression);
}

engine::Result<std::vector<uint8_t>> PackRecipe(const Recipe& recipe, const NoteFn& note) {
  Packer packer(recipe, note);
  if (engine::Status run = packer.Run(); !run) return run;
  return packer.Finish();
}

}  // namespace content
