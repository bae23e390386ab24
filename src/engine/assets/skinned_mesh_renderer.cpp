#include "engine/assets/skinned_mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {

void SkinnedMeshRenderer::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  weights_.resize(mesh_ ? static_cast<size_t>(mesh_->BlendShapeCount()) : 0, 0.0f);
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= weights_.size()) return 0.0f;
  return weights_[static_cast<size_t>(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (index < 0 || static_cast<size_t>(index) >= weights_.size() || std::isnan(weight)) {
    Log::Warning("SetBlendShapeWeight: index " + std::to_string(index) + " out of range (" +
                 std::to_string(weights_.size()) + " shapes) on '" +
                 (gameObject() != nullptr ? gameObject()->Name() : std::string()) + "'");
    return;
  }
  weights_[static_cast<size_t>(index)] = std::clamp(weight, 0.0f, 100.0f);
}

}  // namespace engine
