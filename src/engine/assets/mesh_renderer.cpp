#include "engine/assets/mesh_renderer.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  std::vector<const Material*> kept;
  for (std::shared_ptr<Material>& m : sharedMaterials) {
    if (!m) continue;
    if (std::find(own_copies_.begin(), own_copies_.end(), m.get()) == own_copies_.end()) m = m->Copy();
    kept.push_back(m.get());
  }
  own_copies_ = std::move(kept);
  return sharedMaterials;
}

std::shared_ptr<Material> Renderer::material() {
  const auto& all = materials();
  return all.empty() ? nullptr : all.front();
}

}  // namespace engine
