#include "render/frame_step.h"

#include <algorithm>

#include "render/mesh_deform.h"

namespace engine::render {

std::optional<Mat4> FitShadowView(const FrameScene& scene) {
  const DirectionalLight& light = scene.light;
  if (!light.present || !light.shadows) return std::nullopt;
  Vec3 lo(1e30f);
  Vec3 hi(-1e30f);
  bool any_caster = false;
  for (const RenderItem& item : scene.items) {
    const MeshShape* shape = MeshDeform::Shape(item.mesh);
    if (shape == nullptr || (!item.castShadows && !item.receiveShadows)) continue;
    any_caster = any_caster || item.castShadows;
    const bool skinned = !item.mesh->boneWeights.empty() && !item.mesh->bindposes.empty() && !item.skin.empty();
    const size_t matrices = skinned ? item.skin.size() : 1;
    for (size_t m = 0; m < matrices; ++m) {
      const Mat4& M = skinned ? item.skin[m] : item.model;
      for (int c = 0; c < 8; ++c) {
        const Vec3 p((c & 1) ? shape->boundsMax.x : shape->boundsMin.x, (c & 2) ? shape->boundsMax.y : shape->boundsMin.y,
                     (c & 4) ? shape->boundsMax.z : shape->boundsMin.z);
        const Vec3 w = Vec3(M * Vec4(p, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
      }
    }
  }
  if (!any_caster) return std::nullopt;
  const Vec3 center = (lo + hi) * 0.5f;
  const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.01f);
  const Vec3 dir = light.direction;
  const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
  const Mat4 lview = glm::lookAtLH(center - dir * radius * 2.0f, center, up);
  const Mat4 lproj = glm::orthoLH_NO(-radius, radius, -radius, radius, radius * 0.5f, radius * 3.5f);
  return lproj * lview;
}

void BackToFront(const FrameScene& scene, const Vec3& cameraPos, std::vector<const RenderItem*>& out) {
  out.clear();
  for (const RenderItem& item : scene.items) out.push_back(&item);
  std::stable_sort(out.begin(), out.end(), [&](const RenderItem* a, const RenderItem* b) {
    return glm::distance(Vec3(a->model[3]), cameraPos) > glm::distance(Vec3(b->model[3]), cameraPos);
  });
}

}  // namespace engine::render
