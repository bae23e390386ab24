// The glTF importer: one glTF 2.0 document read and converted to the engine's
// conventions, from which the content tool takes meshes, materials, textures,
// clips and templates.
//
// Reading builds every mesh at once: one engine mesh for each (mesh, skin)
// pair that a node uses, and one unskinned mesh for each glTF mesh no node
// uses. Materials are described at once; textures, clips and templates are
// built when asked for (textures are decoded then). A mesh, texture or clip
// that cannot be built carries its reason and the rest stays usable.
// Not thread-safe; nothing here throws.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/animation_clip.h"
#include "engine/assets/texture2d.h"
#include "gltf/gltf_document.h"
#include "gltf/import_options.h"
#include "gltf/material_builder.h"
#include "gltf/mesh_builder.h"
#include "gltf/scene_graph.h"
#include "gltf/vrm_springs.h"

namespace content::gltf {

struct ImportedMesh {
  int mesh = -1;
  int skin = -1;
  // Unique among the document's meshes: the glTF mesh name ("mesh<i>" when
  // unnamed), with "_<n>" added for a repeated name and "_<skin name>" for a
  // second skin of one mesh.
  std::string name;
  // Empty when the mesh could not be built (see error).
  BuiltMesh built;
  std::string error;
};

// Called as reading goes on: a stage ("meshes") and how far it is.
using ImportProgress = std::function<void(std::string_view stage, size_t done, size_t total)>;

class GltfImport {
 public:
  // The reason when the document cannot be read at all.
  static engine::Result<std::unique_ptr<GltfImport>> ReadFile(const std::string& path,
                                                              const ImportProgress& progress = {},
                                                              const ImportOptions& options = {});
  static engine::Result<std::unique_ptr<GltfImport>> ReadBytes(std::span<const uint8_t> bytes,
                                                               const ImportOptions& options = {});

  const tinygltf::Model& model() const { return doc_->model; }
  const SceneGraph& graph() const { return graph_; }
  // Everything reading had to say that did not stop it, in order.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // The options in effect: as asked, with the VRM 0.x turn where it applied.
  const ImportOptions& options() const { return options_; }
  // "0" for a VRM 0.x model (extension "VRM"), "1" for VRM 1.0
  // ("VRMC_vrm"), "" for plain glTF.
  const std::string& vrmVersion() const { return vrm_version_; }

  // A VRM base's spring joints, their settings and colliders, fitted as the
  // nodes are (colliders in their nodes' final space); empty otherwise.
  const SpringImport& springs() const { return springs_; }

  const std::vector<ImportedMesh>& meshes() const { return meshes_; }
  // The imported mesh for a glTF mesh and skin, or nullptr.
  const ImportedMesh* FindMesh(int mesh, int skin) const;
  // The first imported mesh of that (unique) name, or nullptr.
  const ImportedMesh* FindMesh(std::string_view name) const;

  // Indices by name ("" names nothing), or -1.
  int FindAnimation(std::string_view name) const;
  int FindMaterial(std::string_view name) const;
  int FindScene(std::string_view name) const;
  int FindImage(std::string_view name) const;

  // Material `index` described in engine properties.
  const MaterialDescription& Material(int index) const { return materials_[static_cast<size_t>(index)]; }
  int MaterialCount() const { return static_cast<int>(materials_.size()); }

  // The image's name: its glTF name, else its file name without extension,
  // else "image<i>".
  std::string ImageName(int image) const;
  int ImageCount() const { return static_cast<int>(doc_->images.size()); }
  // Decodes image `image` into a texture named `name`; the reason when it
  // cannot be decoded (KTX2 / Basis among them).
  engine::Result<std::shared_ptr<engine::Texture2D>> Texture(int image, const std::string& name) const;
  // True for a KTX2 / Basis Universal image, which cannot be decoded here.
  bool IsCompressedImage(int image) const;

  // Clip of animation `animation` relative to node `root` (-1: the scene
  // roots); see animation_builder.h. Warnings go to `warnings`; the reason
  // when the animation is malformed.
  engine::Result<std::shared_ptr<engine::AnimationClip>> Clip(int animation, int root,
                                                              std::vector<std::string>& warnings) const;

 private:
  GltfImport() = default;
  engine::Status Convert(const ImportProgress& progress);
  void ResolveOptions();
  void UseHumanoidNames();
  void UseSpringJointNames();
  void UseHumanoidRestPose();
  void FitSpringSettings();

  std::unique_ptr<Document> doc_;
  ImportOptions options_;
  std::string vrm_version_;
  // Node index -> the module's bone name, for a VRM's humanoid bones.
  std::map<int, std::string> humanoid_;
  SpringImport springs_;
  // Each spring collider's node at rest as exported (engine space), for
  // FitSpringSettings.
  std::vector<engine::Mat4> collider_rest_;
  SceneGraph graph_;
  std::vector<std::string> warnings_;
  std::vector<ImportedMesh> meshes_;
  std::vector<MaterialDescription> materials_;
  std::vector<ImageUse> image_uses_;
};

}  // namespace content::gltf
