#include "render/frame_step.h"

#include <algorithm>
#include <cmath>

#include "engine/render/blend_shapes.h"
#include "render/mesh_deform.h"

namespace engine::render {
namespace {

// The world box of the mesh-space box (lo, hi) placed by `m`: its centre
// moved, its half extent spread by the absolute matrix.
void Place(const Mat4& m, const Vec3& lo, const Vec3& hi, Bounds& out, bool first) {
  const Vec3 center = Vec3(m * Vec4((lo + hi) * 0.5f, 1.0f));
  const Vec3 half = (hi - lo) * 0.5f;
  Vec3 extent(0.0f);
  for (int c = 0; c < 3; ++c) extent += glm::abs(Vec3(m[c])) * half[c];
  if (first) {
    out.min = center - extent;
    out.max = center + extent;
  } else {
    out.min = glm::min(out.min, center - extent);
    out.max = glm::max(out.max, center + extent);
  }
}

}  // namespace

void BoundItems(FrameScene& scene) {
  std::vector<ActiveFrame> active;
  for (RenderItem& item : scene.items) {
    const MeshShape* shape = MeshDeform::Shape(item.mesh);
    item.bounded = shape != nullptr;
    if (shape == nullptr) continue;
    Vec3 lo = shape->boundsMin;
    Vec3 hi = shape->boundsMax;
    if (shape->sparse && item.weights != nullptr) {
      shape->sparse->ActiveFrames(*item.weights, active);
      for (const ActiveFrame& a : active) {
        const auto f = static_cast<size_t>(shape->frameBase[static_cast<size_t>(a.shape)] + a.frame);
        const Vec3 dlo = shape->frameDeltaMin[f] * a.factor;
        const Vec3 dhi = shape->frameDeltaMax[f] * a.factor;
        lo += glm::min(dlo, dhi);
        hi += glm::max(dlo, dhi);
      }
    }
    const bool skinned = !item.mesh->boneWeights.empty() && !item.mesh->bindposes.empty() && !item.skin.empty();
    if (!skinned) {
      Place(item.model, lo, hi, item.bounds, true);
      continue;
    }
    for (size_t b = 0; b < item.skin.size(); ++b) Place(item.skin[b], lo, hi, item.bounds, b == 0);
  }
}

bool HoldsStill(const RenderItem& item) { return item.skin.empty() && item.weights == nullptr; }

std::optional<Mat4> FitShadowView(const FrameScene& scene) {
  const DirectionalLight& light = scene.light;
  if (!light.present || !light.shadows) return std::nullopt;
  // The boxes of the items that hold still and of the moving ones.
  Bounds still{Vec3(1e30f), Vec3(-1e30f)};
  Bounds moving = still;
  bool any_caster = false;
  for (const RenderItem& item : scene.items) {
    if (!item.bounded || (!item.castShadows && !item.receiveShadows)) continue;
    any_caster = any_caster || item.castShadows;
    Bounds& box = HoldsStill(item) ? still : moving;
    box.min = glm::min(box.min, item.bounds.min);
    box.max = glm::max(box.max, item.bounds.max);
  }
  if (!any_caster) return std::nullopt;
  Vec3 lo = moving.min;
  Vec3 hi = moving.max;
  if (still.min.x <= still.max.x) {
    lo = still.min;
    hi = still.max;
    if (moving.min.x <= moving.max.x) {
      const Vec3 size = still.Size();
      const float step = std::max(std::max(size.x, std::max(size.y, size.z)) / 16.0f, 0.01f);
      lo = glm::min(lo, glm::floor(moving.min / step) * step);
      hi = glm::max(hi, glm::ceil(moving.max / step) * step);
    }
  }
  const Vec3 center = (lo + hi) * 0.5f;
  const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.01f);
  const Vec3 dir = light.direction;
  const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
  const Mat4 lview = glm::lookAtLH(center - dir * radius * 2.0f, center, up);
  const Mat4 lproj = glm::orthoLH_NO(-radius, radius, -radius, radius, radius * 0.5f, radius * 3.5f);
  return lproj * lview;
}

bool MayBeInView(const Bounds& box, const Mat4& viewProj) {
  // Per plane of the clip volume (-w <= x, y, z <= w), whether every corner
  // so far lies outside it.
  bool outside[6] = {true, true, true, true, true, true};
  for (int c = 0; c < 8; ++c) {
    const Vec3 p((c & 1) ? box.max.x : box.min.x, (c & 2) ? box.max.y : box.min.y, (c & 4) ? box.max.z : box.min.z);
    const Vec4 q = viewProj * Vec4(p, 1.0f);
    for (int a = 0; a < 3; ++a) {
      outside[a * 2] = outside[a * 2] && q[a] < -q.w;
      outside[a * 2 + 1] = outside[a * 2 + 1] && q[a] > q.w;
    }
  }
  return std::none_of(std::begin(outside), std::end(outside), [](bool o) { return o; });
}

void BuildViewDrawList(const FrameScene& scene, const Mat4& viewProj, const Vec3& cameraPos, ViewDrawList& out) {
  out.inView.clear();
  for (const RenderItem& item : scene.items) {
    if (item.bounded && MayBeInView(item.bounds, viewProj)) out.inView.push_back(&item);
  }
  out.backToFront = out.inView;
  std::stable_sort(out.backToFront.begin(), out.backToFront.end(), [&](const RenderItem* a, const RenderItem* b) {
    return glm::distance(Vec3(a->model[3]), cameraPos) > glm::distance(Vec3(b->model[3]), cameraPos);
  });
}

}  // namespace engine::render
