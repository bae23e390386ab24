// Renderers and animators in state dumps.
#include "object_state.h"

#include <memory>
#include <string>

#include "dump.h"
#include "engine/assets/animator.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"

namespace tavo_host {
namespace {

nlohmann::json Mesh(const engine::Mesh& mesh) {
  return nlohmann::json{
      {"name", mesh.Name()}, {"vertexCount", mesh.VertexCount()}, {"blendShapeCount", mesh.BlendShapeCount()}};
}

// A skinned renderer takes precedence over a mesh filter. Its mesh is kept for the blend shape
// names further down, and it may be null, in which case the dump has no "mesh" key.
void Describe(const engine::GameObject& go, nlohmann::json& o) {
  std::shared_ptr<engine::Mesh> mesh;
  const auto* skinned = go.GetComponent<engine::SkinnedMeshRenderer>();
  if (skinned != nullptr) {
    mesh = skinned->sharedMesh();
  } else if (const auto* filter = go.GetComponent<engine::MeshFilter>()) {
    mesh = filter->sharedMesh;
  }
  if (mesh) o["mesh"] = Mesh(*mesh);
  if (const auto* renderer = go.GetComponent<engine::Renderer>()) {
    nlohmann::json names = nlohmann::json::array();
    // An empty slot is written as "", so a position in the array still matches the material slot.
    for (const auto& m : renderer->sharedMaterials) names.push_back(m ? m->Name() : std::string());
    o["materials"] = std::move(names);
  }
  // Weights are stored by index and only the mesh knows the names, so both are needed here.
  if (skinned != nullptr && mesh) {
    nlohmann::json weights = nlohmann::json::object();
    const std::vector<float>& w = skinned->BlendShapeWeights();
    for (size_t i = 0; i < w.size(); ++i) {
      // Weights of 0, 50, 0 give a single entry, the name of shape 1 with 50. If two shapes share
      // a name, the later non-zero weight replaces the earlier one.
      if (w[i] != 0.0f) weights[std::string(mesh->GetBlendShapeName(static_cast<int>(i)))] = w[i];
    }
    if (!weights.empty()) o["blendShapes"] = std::move(weights);
  }
  if (const auto* animator = go.GetComponent<engine::Animator>()) o["animatorState"] = animator->CurrentStateName();
}

}  // namespace

void RegisterObjectState() { RegisterObjectDescriber(&Describe); }

}  // namespace tavo_host
