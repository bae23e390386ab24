// Mesh components: the mesh of an object and the renderers that draw it.
//
// Data only: the renderer (engine/render) reads these each frame. Meshes and
// materials are shared assets. `materials()` follows the usual engine rule:
// it replaces every shared material not yet copied by a copy owned by this
// renderer (same name), so changing it does not touch other objects; the
// copies then are the shared materials of this renderer too.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/component.h"

namespace engine {

class MeshFilter final : public Component {
  ENGINE_COMPONENT(MeshFilter)

 public:
  std::shared_ptr<Mesh> sharedMesh;
};

enum class ShadowCastingMode : uint8_t { Off = 0, On = 1 };

// What every renderer has: materials (one per sub-mesh) and shadow flags.
class Renderer : public Component {
 public:
  std::vector<std::shared_ptr<Material>> sharedMaterials;
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;

  // The first shared material, or nullptr.
  std::shared_ptr<Material> sharedMaterial() const;
  // This renderer's own materials (see above).
  const std::vector<std::shared_ptr<Material>>& materials();
  // This renderer's own first material, or nullptr.
  std::shared_ptr<Material> material();

 private:
  // The copies made by materials(), so a material is copied once.
  std::vector<const Material*> own_copies_;
};

class MeshRenderer final : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)
};

}  // namespace engine
