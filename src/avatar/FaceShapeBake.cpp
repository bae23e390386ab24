#include "avatar/FaceShapeBake.h"

#include <cstddef>
#include <vector>

namespace tavo {
namespace {

static_assert(sizeof(engine::Vec3) == 3 * sizeof(float), "Vec3 must be three packed floats");
static_assert(sizeof(engine::Vec4) == 4 * sizeof(float), "Vec4 must be four packed floats");

// The first frame of an entry's shape, or nullptr when it has nothing to add.
const engine::BlendShapeFrame* FrameOf(const engine::Mesh& mesh, const BakeEntry& e) {
  if (e.weight == 0.0f || e.shape < 0 || e.shape >= mesh.BlendShapeCount()) return nullptr;
  const engine::BlendShape& shape = mesh.blendShapes[static_cast<size_t>(e.shape)];
  return shape.frames.empty() ? nullptr : &shape.frames.front();
}

// out[k] += w * delta[k] over n floats; written so the compiler vectorises it.
void AddScaled(float* __restrict out, const float* __restrict delta, size_t n, float w) {
  for (size_t k = 0; k < n; ++k) out[k] += w * delta[k];
}

const float* Floats(const std::vector<engine::Vec3>& v) { return reinterpret_cast<const float*>(v.data()); }
float* Floats(std::vector<engine::Vec3>& v) { return reinterpret_cast<float*>(v.data()); }

}  // namespace

void BakeBlendShapes(engine::Mesh& mesh, std::span<const BakeEntry> entries) {
  const size_t n = mesh.vertices.size();
  const bool hasNormals = mesh.normals.size() == n;
  const bool hasTangents = mesh.tangents.size() == n;
  std::vector<engine::Vec3> positions(mesh.vertices);
  std::vector<engine::Vec3> normals = hasNormals ? mesh.normals : std::vector<engine::Vec3>();
  // Tangent xyz, apart from w, so every stream is a flat run of floats.
  std::vector<engine::Vec3> tangents;
  if (hasTangents) {
    tangents.resize(n);
    for (size_t v = 0; v < n; ++v) tangents[v] = engine::Vec3(mesh.tangents[v]);
  }
  for (const BakeEntry& e : entries) {
    const engine::BlendShapeFrame* f = FrameOf(mesh, e);
    if (f == nullptr) continue;
    if (f->deltaVertices.size() == n) AddScaled(Floats(positions), Floats(f->deltaVertices), 3 * n, e.weight);
    if (hasNormals && f->deltaNormals.size() == n) AddScaled(Floats(normals), Floats(f->deltaNormals), 3 * n, e.weight);
    if (hasTangents && f->deltaTangents.size() == n) {
      AddScaled(Floats(tangents), Floats(f->deltaTangents), 3 * n, e.weight);
    }
  }
  mesh.vertices = std::move(positions);
  if (hasNormals) mesh.normals = std::move(normals);
  if (hasTangents) {
    std::vector<engine::Vec4> out(n);
    for (size_t v = 0; v < n; ++v) out[v] = engine::Vec4(tangents[v], mesh.tangents[v].w);
    mesh.tangents = std::move(out);
  }
}

void BakeBlendShapesReference(engine::Mesh& mesh, std::span<const BakeEntry> entries) {
  const size_t n = mesh.vertices.size();
  std::vector<engine::Vec3> positions = mesh.vertices;
  std::vector<engine::Vec3> normals = mesh.normals;
  std::vector<engine::Vec4> tangents = mesh.tangents;
  for (const BakeEntry& e : entries) {
    const engine::BlendShapeFrame* f = FrameOf(mesh, e);
    if (f == nullptr) continue;
    for (size_t v = 0; v < n; ++v) {
      if (f->deltaVertices.size() == n) positions[v] += e.weight * f->deltaVertices[v];
      if (normals.size() == n && f->deltaNormals.size() == n) normals[v] += e.weight * f->deltaNormals[v];
      if (tangents.size() == n && f->deltaTangents.size() == n) {
        tangents[v] += engine::Vec4(e.weight * f->deltaTangents[v], 0.0f);
      }
    }
  }
  mesh.vertices = std::move(positions);
  mesh.normals = std::move(normals);
  mesh.tangents = std::move(tangents);
}

}  // namespace tavo
