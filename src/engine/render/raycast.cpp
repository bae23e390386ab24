#include "engine/render/raycast.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/assets/mesh_renderer.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "render/mesh_deform.h"

namespace engine::render {
namespace {

bool BoxOf(std::span<const Vec3> vertices, const Mat4& model, Bounds& out) {
  if (vertices.empty()) return false;
  out.min = out.max = Vec3(model * Vec4(vertices[0], 1.0f));
  for (const Vec3& v : vertices) out.Encapsulate(Vec3(model * Vec4(v, 1.0f)));
  return true;
}

// The skinned box: each vertex (moved by the blend shapes first) placed by its
// weighted bone matrices (bone transform times bind pose), as the renderer
// draws it. A destroyed bone, or a vertex without weights, follows the
// renderer's own transform.
bool SkinnedBoxOf(const SkinnedMeshRenderer& r, const Mesh& mesh, std::span<const Vec3> vertices, const Mat4& model,
                  Bounds& out) {
  const size_t n = vertices.size();
  if (n == 0) return false;
  std::vector<Mat4> skin(mesh.bindposes.size(), model);
  const size_t bound = std::min(mesh.bindposes.size(), r.bones.size());
  for (size_t i = 0; i < bound; ++i) {
    if (Transform* b = r.bones[i].Get()) skin[i] = b->LocalToWorldMatrix() * mesh.bindposes[i];
  }
  for (size_t v = 0; v < n; ++v) {
    const Vec4 p(vertices[v], 1.0f);
    const BoneWeight& w = mesh.boneWeights[v];
    Vec3 sum(0.0f);
    float total = 0.0f;
    for (int k = 0; k < 4; ++k) {
      const int32_t bone = w.boneIndex[k];
      if (w.weight[k] <= 0.0f || bone < 0 || static_cast<size_t>(bone) >= skin.size()) continue;
      sum += w.weight[k] * Vec3(skin[static_cast<size_t>(bone)] * p);
      total += w.weight[k];
    }
    const Vec3 world = total > 1e-6f ? sum / total : Vec3(model * p);
    if (v == 0) {
      out.min = out.max = world;
    } else {
      out.Encapsulate(world);
    }
  }
  return true;
}

bool Drawn(const Renderer& r) {
  return !r.Destroyed() && r.IsActiveAndEnabled();
}

}  // namespace

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  // Slabs: the ray's entry and exit along each axis.
  float tmin = 0.0f;
  float tmax = std::numeric_limits<float>::infinity();
  for (int a = 0; a < 3; ++a) {
    const float o = ray.origin[a];
    const float d = ray.direction[a];
    if (std::abs(d) < 1e-12f) {
      if (o < min[a] || o > max[a]) return false;
      continue;
    }
    float t0 = (min[a] - o) / d;
    float t1 = (max[a] - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
    if (tmin > tmax) return false;
  }
  distance = tmin;
  return true;
}

bool RendererBounds(const engine::Renderer& renderer, Bounds& out) {
  const Mat4 model = renderer.transform()->LocalToWorldMatrix();
  if (const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(&renderer)) {
    const auto& mesh = skinned->sharedMesh();
    if (!mesh || mesh->Destroyed()) return false;
    const bool skinnedMesh = !mesh->bindposes.empty() && !skinned->bones.empty() &&
                             mesh->boneWeights.size() == mesh->vertices.size();
    // The vertices the renderers draw: deformed by the blend shapes (the same
    // deformation the CPU path draws), else the mesh's own.
    std::span<const Vec3> vertices = mesh->vertices;
    if (mesh->BlendShapeCount() > 0) {
      if (const DeformedVertices* d = MeshDeform::Deformed(*skinned, mesh, skinned->BlendShapeWeights())) {
        vertices = d->positions;
      }
    }
    return skinnedMesh ? SkinnedBoxOf(*skinned, *mesh, vertices, model, out) : BoxOf(vertices, model, out);
  }
  const MeshFilter* filter = renderer.gameObject()->GetComponent<MeshFilter>();
  if (filter == nullptr || !filter->sharedMesh || filter->sharedMesh->Destroyed()) return false;
  return BoxOf(filter->sharedMesh->vertices, model, out);
}

std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance) {
  std::vector<RaycastHit> hits;
  auto test = [&](Renderer* r) {
    if (!Drawn(*r)) return;
    Bounds box;
    float distance = 0.0f;
    if (!RendererBounds(*r, box) || !box.IntersectRay(ray, distance) || distance > maxDistance) return;
    RaycastHit hit;
    hit.renderer = r;
    hit.distance = distance;
    hit.point = ray.GetPoint(distance);
    hits.push_back(hit);
  };
  for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>()) test(r);
  for (SkinnedMeshRenderer* r : FindObjectsOfType<SkinnedMeshRenderer>()) test(r);
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
  std::vector<RaycastHit> hits = RaycastAll(ray, maxDistance);
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}

}  // namespace engine::render
