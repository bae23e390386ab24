// The skinned mesh renderer: a mesh deformed by bones and blend shapes.
//
// Data only: the renderer (engine/render) skins and draws it. `bones[i]` is the
// transform whose pose bone index i of the mesh follows (with
// mesh.bindposes[i]); a destroyed bone reads as empty. Blend-shape weights are
// per shape of the mesh, 0 to 100.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/mesh_renderer.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

class SkinnedMeshRenderer final : public Renderer {
  ENGINE_COMPONENT(SkinnedMeshRenderer)

 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  // Sets the mesh; the blend-shape weights are resized to its shapes (new
  // ones 0, kept ones unchanged).
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);

  std::vector<Handle<Transform>> bones;
  Handle<Transform> rootBone;

  // The weight of shape `index`; 0 for an index out of range.
  float GetBlendShapeWeight(int index) const;
  // Sets shape `index` to `weight` clamped to 0..100. An index out of range
  // is refused with a warning and changes nothing.
  void SetBlendShapeWeight(int index, float weight);
  // One weight per blend shape of the mesh.
  const std::vector<float>& BlendShapeWeights() const { return weights_; }

 private:
  std::shared_ptr<Mesh> mesh_;
  std::vector<float> weights_;
};

}  // namespace engine
