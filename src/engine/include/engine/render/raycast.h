// Ray casts against what the renderers draw: each active, enabled mesh
// renderer and skinned mesh renderer of the loaded scenes answers with the
// world-space box around its vertices as they are drawn this frame (skinned
// vertices placed by the current bones, as the renderer places them, after
// the blend shapes).
//
// The boxes are computed on each call, from the meshes' vertices: meant for a
// tap now and then, not for every frame. Main thread.
#pragma once

#include <limits>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/camera_math.h"

namespace engine {
class Renderer;
}

namespace engine::render {

// An axis-aligned box in world space.
struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return max - min; }
  // Grows the box to hold `p`.
  void Encapsulate(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  // True when the ray meets the box at a distance >= 0 (a ray starting inside
  // meets it at 0); `distance` is that distance.
  bool IntersectRay(const Ray& ray, float& distance) const;
};

struct RaycastHit {
  Handle<engine::Renderer> renderer;
  // Along the ray, from its origin to where it enters the box.
  float distance = 0.0f;
  Vec3 point{0.0f};
};

// The world box of what `renderer` draws; false when it draws nothing (no
// mesh, no vertices, or a mesh that was destroyed).
bool RendererBounds(const engine::Renderer& renderer, Bounds& out);

// The nearest renderer box the ray meets within `maxDistance`; false when it
// meets none.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity());
// Every renderer box the ray meets within `maxDistance`, nearest first.
std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity());

}  // namespace engine::render
