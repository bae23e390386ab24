#include "gltf/model_fit.h"

#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "gltf/face_names.h"

namespace content::gltf {

void FitMesh(engine::Mesh& mesh, bool skinned, float scale, const engine::Quat& rotation) {
  // An unskinned mesh turns with its node; only its size changes.
  const engine::Quat turn = skinned ? rotation : engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
  for (engine::Vec3& v : mesh.vertices) v = scale * (turn * v);
  for (engine::Vec3& n : mesh.normals) n = turn * n;
  for (engine::Vec4& t : mesh.tangents) t = engine::Vec4(turn * engine::Vec3(t), t.w);
  for (engine::BlendShape& shape : mesh.blendShapes.Mutable()) {
    for (engine::BlendShapeFrame& f : shape.frames) {
      for (engine::Vec3& d : f.deltaVertices) d = scale * (turn * d);
      for (engine::Vec3& d : f.deltaNormals) d = turn * d;
      for (engine::Vec3& d : f.deltaTangents) d = turn * d;
    }
  }
  if (!skinned) return;
  const engine::Mat4 s = glm::scale(engine::Mat4(1.0f), engine::Vec3(scale));
  const engine::Mat4 inverseFit = glm::inverse(s * glm::mat4_cast(rotation));
  for (engine::Mat4& b : mesh.bindposes) b = s * b * inverseFit;
}

void FitClip(engine::AnimationClip& clip, const std::function<bool(const engine::TransformCurve&)>& isRoot, float scale,
             const engine::Quat& rotation, const engine::Vec3& offset) {
  for (engine::TransformCurve& c : clip.curves) {
    const bool root = isRoot(c);
    for (engine::Vec3Key& k : c.position) k.value = root ? scale * (rotation * k.value) + offset : scale * k.value;
    if (!root) continue;
    for (engine::QuatKey& k : c.rotation) k.value = glm::normalize(rotation * k.value);
  }
}

void UseFaceShapeNames(engine::Mesh& mesh, const std::string& label, std::vector<std::string>& warnings) {
  std::set<std::string> taken;
  for (const engine::BlendShape& s : mesh.blendShapes) taken.insert(s.name);
  for (engine::BlendShape& s : mesh.blendShapes.Mutable()) {
    const auto name = FaceShapeName(s.name);
    if (!name || *name == s.name) continue;
    if (!taken.insert(*name).second) {
      warnings.push_back(label + ": shape '" + s.name + "' keeps its name: another shape is already '" + *name + "'");
      continue;
    }
    s.name = *name;
  }
}

void UseFaceShapeNames(engine::AnimationClip& clip) {
  for (engine::BlendShapeCurve& c : clip.blendShapeCurves) {
    if (const auto name = FaceShapeName(c.blendShape)) c.blendShape = *name;
  }
}

}  // namespace content::gltf
