// The packer of one recipe (PackRecipe, packer.h): the bundle it writes,
// the names the recipe's glTF-derived entries claim, what it has added so far,
// and one builder per asset kind. packer.cpp runs the recipe (claims, then
// builds in recipe order), imports sources and picks glTF items; each kind's
// builder has a file of its own: pack_mesh.cpp, pack_template.cpp,
// pack_material.cpp, pack_texture.cpp, pack_clip.cpp, pack_shader.cpp,
// pack_text.cpp and pack_controller.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/material.h"
#include "engine/assets/template.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/status.h"
#include "gltf/gltf_importer.h"
#include "gltf/template_builder.h"
#include "tool/recipe.h"
#include "tool/source_cache.h"

namespace content {

// A glTF item of one source file: (source path, index).
using SourceIndex = std::pair<std::string, int>;

class Packer {
 public:
  Packer(const Recipe& recipe, const NoteFn& note) : recipe_(recipe), cache_(note), writer_(recipe.bundle) {}

  engine::Status Run();

  std::vector<uint8_t> Finish() const { return writer_.Finish(); }
  size_t EntryCount() const { return writer_.EntryCount(); }

 private:
  engine::Status Add(const engine::Asset& asset, engine::bundle::Compression compression);

  // The source imported as `options` asks (nullptr: any import of it, for
  // materials and images, which options do not change).
  engine::Result<const gltf::GltfImport*> Gltf(const std::string& source, const gltf::ImportOptions* options);

  // The source of an asset built from the file's nodes, fitted as its keys
  // say; a base or head template gets the face-driving shape names.
  engine::Result<const gltf::GltfImport*> Gltf(const AssetSpec& desc);

  engine::Result<const gltf::ImportedMesh*> SelectMesh(const gltf::GltfImport& imp, const nlohmann::json& f);

  // Records the names that explicit glTF-derived entries give, so that
  // templates refer to them and do not bring their own copies.
  engine::Status Claim(const AssetSpec& desc);

  engine::Result<int> PickMaterial(const gltf::GltfImport& imp, const nlohmann::json& f);

  engine::Result<int> PickImage(const gltf::GltfImport& imp, const nlohmann::json& f);

  engine::Status Build(const AssetSpec& desc);

  engine::Status AddMesh(const gltf::ImportedMesh& m, const std::string& name,
                         engine::bundle::Compression compression);

  engine::Status BuildMesh(const AssetSpec& desc);

  // The entry name of a texture for glTF image `image`, adding the texture
  // when no recipe entry names it; "" (with a warning) when it cannot be
  // decoded.
  engine::Result<std::string> TextureFor(const std::string& source, const gltf::GltfImport& imp, int image,
                                         engine::bundle::Compression compression);

  // A material from glTF material `index` (-1: glTF's default material).
  engine::Result<std::shared_ptr<engine::Material>> MaterialFromGltf(const std::string& source,
                                                                     const gltf::GltfImport& imp, int index,
                                                                     const std::string& shader,
                                                                     const std::string& name,
                                                                     engine::bundle::Compression compression);

  engine::Status BuildTemplate(const AssetSpec& desc);

  // An avatar part's checks (size, facing, face shapes), as lines; a base or
  // head gets its expression mesh on a node named "head", and a head is
  // placed under a skeleton of the module's names at the sample avatars'
  // head height.
  engine::Status FitPart(const AssetSpec& desc, const gltf::GltfImport& imp, const gltf::TemplateRequest& request,
                         engine::Template& asset);

  // A humanoid's bones under the template's root as face driving and the
  // seat clips find them: the links the model lacks (a VRM without
  // upperChest has no Spine2; a hips bone with no parent no root) become
  // bones of their own that change nothing.
  static void CompleteChain(engine::Template& asset, const std::string& root,
                            const std::function<void(const std::string&)>& warn);

  // A VRM base of another size than the sample skeleton: its Animators
  // scale the positions the module's clips set (the hips' seat and stand
  // heights) by its hips' height over the sample skeleton's.
  void ScaleClipsToHips(const AssetSpec& desc, engine::Template& asset);

  engine::Status ApplyOverrides(const nlohmann::json& f, engine::Material& m);

  engine::Status BuildMaterial(const AssetSpec& desc);

  engine::Status BuildTexture(const AssetSpec& desc);

  engine::Status BuildClip(const AssetSpec& desc);

  engine::Status BuildShader(const AssetSpec& desc);

  engine::Status BuildText(const AssetSpec& desc);

  engine::Status BuildController(const AssetSpec& desc);

  engine::Status BuildOverride(const AssetSpec& desc);

  const Recipe& recipe_;
  SourceCache cache_;
  engine::bundle::BundleWriter writer_;
  std::map<const gltf::ImportedMesh*, std::string> mesh_names_;
  std::map<SourceIndex, std::string> material_names_;
  std::map<SourceIndex, std::string> texture_names_;
  std::set<const gltf::ImportedMesh*> meshes_added_;
  std::set<SourceIndex> materials_added_;
  std::map<SourceIndex, std::string> textures_added_;
};

}  // namespace content
