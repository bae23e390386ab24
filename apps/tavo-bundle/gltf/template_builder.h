// glTF node trees as templates (prefabs) and scene templates.
//
// Each node becomes a template node with its (unique) name and its local
// transform in the engine's space. A node with a skinned mesh, or with a mesh
// that has blend shapes, gets a "SkinnedMeshRenderer" (mesh, materials, bones
// as node paths, root bone, non-zero default blend-shape weights 0..100); any
// other mesh node gets a "MeshFilter" and a "MeshRenderer". A VRM base's
// spring joints get a "SpringBoneChain" where a chain's settings start, and
// the nodes its colliders sit on a "SpringBoneCollider" each (vrm_springs.h,
// engine/dynamics/spring_chain.h). A skin's joints
// must lie inside the template. Mesh and material references carry the entry
// names the caller gives them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/status.h"
#include "gltf/gltf_importer.h"

namespace content::gltf {

struct TemplateRequest {
  // A prefab of one node (node >= 0), else of scene `scene`.
  int node = -1;
  int scene = 0;
  // AssetType::Template: a prefab; from a scene, its root is a new node named
  // `name` holding the scene's root nodes. AssetType::SceneTemplate: the
  // scene's root nodes themselves (node must be -1).
  engine::AssetType type = engine::AssetType::Template;
  std::string name;
  // Entry name of an imported mesh, and of a glTF material (-1: a sub-mesh
  // without material).
  std::function<std::string(const ImportedMesh&)> meshName;
  std::function<std::string(int material)> materialName;
};

struct BuiltTemplate {
  std::shared_ptr<engine::Template> asset;
  // What it refers to: imported meshes and glTF materials (-1 included when
  // some sub-mesh has none), each once, in order of first use.
  std::vector<const ImportedMesh*> meshes;
  std::vector<int> materials;
};

// The reason when the node or scene does not exist, a mesh it shows could not
// be imported, or a skin reaches outside it.
engine::Status BuildTemplate(const GltfImport& imp, const TemplateRequest& request, BuiltTemplate& out);

}  // namespace content::gltf
