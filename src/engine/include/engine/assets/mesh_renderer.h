// Mesh components: the mesh of an object and the renderers that draw it.
//
// Data only: the renderer (engine/render) reads these each frame. Meshes and
// materials are shared assets. `materials()` follows the usual engine rule:
// the first call replaces the shared materials by copies owned by this
// renderer, so changing them does not touch other objects.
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
  // This renderer's own materials (copied from the shared ones on first use).
  const std::vector<std::shared_ptr<Material>>& materials();
  // This renderer's own first material, or nullptr.
  std::shared_ptr<Material> material();

 private:
  bool owns_materials_ = false;
};

class MeshRenderer final : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)
};

}  // namespace engine
