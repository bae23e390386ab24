// The node forest of a glTF document in engine terms: unique names among
// siblings, local transforms converted to the engine's space, parents, and
// the root nodes of each scene.
//
// Building it checks what tinygltf leaves unchecked: child indices in range,
// no node with two parents, no cycles, and a depth the engine's recursive
// tree code can take.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/status.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// Deepest node chain accepted.
inline constexpr int kMaxNodeDepth = 128;

struct NodeInfo {
  // The glTF name, "node<i>" when it has none; a name repeated among siblings
  // gets "_<n>" appended (n from 1).
  std::string name;
  int parent = -1;
  std::vector<int> children;
  engine::Vec3 position{0.0f};
  engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Vec3 scale{1.0f};
};

class SceneGraph {
 public:
  // The reason when the node graph is not a forest of usable depth or a
  // transform is not finite; warnings list renamed nodes.
  engine::Status Build(const tinygltf::Model& model, std::vector<std::string>& warnings);

  const std::vector<NodeInfo>& nodes() const { return nodes_; }
  // The root nodes of scene `scene`; for a document without scenes, scene 0
  // is every node without a parent. Empty for a scene that does not exist.
  const std::vector<int>& SceneRoots(int scene) const;
  int SceneCount() const { return static_cast<int>(scene_roots_.size()); }
  // The scene the document shows by default (0 when it names none).
  int DefaultScene() const { return default_scene_; }

  // True when `node` is `ancestor` or lies below it.
  bool IsUnder(int node, int ancestor) const;
  // Names from `ancestor` (excluded) down to `node`, joined by "/"; "" when
  // node == ancestor. With ancestor -1 the path starts at the node's root.
  std::string RelativePath(int ancestor, int node) const;
  // The first node of that (unique) name, or -1.
  int FindNode(std::string_view name) const;
  // The node's transform from its local space to the world's, at rest.
  engine::Mat4 WorldMatrix(int node) const;

  // Renames a node; false when a sibling already has the name.
  bool Rename(int node, const std::string& name);
  // Sets a node's local transform (engine space).
  void SetTransform(int node, const engine::Vec3& position, const engine::Quat& rotation, const engine::Vec3& scale);

  // Bakes a uniform scale, a turn and a shift into the nodes (model_fit.h):
  // root nodes turn and shift, every translation is scaled.
  void Fit(float scale, const engine::Quat& rotation, const engine::Vec3& offset);

 private:
  std::vector<NodeInfo> nodes_;
  std::vector<std::vector<int>> scene_roots_;
  int default_scene_ = 0;
};

}  // namespace content::gltf
