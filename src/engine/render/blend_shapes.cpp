#include "engine/render/blend_shapes.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace engine::render {

SparseBlendShapes::SparseBlendShapes(const Mesh& mesh) : vertex_count_(mesh.VertexCount()) {
  shapes_.reserve(mesh.blendShapes.size());
  for (const auto& shape : mesh.blendShapes) {
    SparseShape s;
    for (const auto& f : shape.frames) {
      SparseFrame sf;
      sf.weight = f.weight;
      const bool has_pos = f.deltaVertices.size() == mesh.vertices.size();
      const bool has_nrm = f.deltaNormals.size() == mesh.vertices.size();
      for (size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Vec3 dp = has_pos ? f.deltaVertices[v] : Vec3(0.0f);
        const Vec3 dn = has_nrm ? f.deltaNormals[v] : Vec3(0.0f);
        if (dp == Vec3(0.0f) && dn == Vec3(0.0f)) continue;
        sf.deltas.push_back({static_cast<uint32_t>(v), dp, dn});
      }
      s.frames.push_back(std::move(sf));
    }
    shapes_.push_back(std::move(s));
  }
}

size_t SparseBlendShapes::DeltaCount() const {
  size_t n = 0;
  for (const auto& s : shapes_) {
    for (const auto& f : s.frames) n += f.deltas.size();
  }
  return n;
}

void SparseBlendShapes::ActiveFrames(std::span<const float> weights, std::vector<ActiveFrame>& out) const {
  out.clear();
  const size_t n = std::min(weights.size(), shapes_.size());
  for (size_t i = 0; i < n; ++i) {
    const float w = weights[i];
    if (w == 0.0f) continue;
    const auto& frames = shapes_[i].frames;
    if (frames.empty()) continue;
    const int s = static_cast<int>(i);
    // Below (or at) the first frame: from the base to the first frame.
    if (frames.size() == 1 || w <= frames[0].weight) {
      const float fw = frames[0].weight != 0.0f ? frames[0].weight : 100.0f;
      out.push_back({s, 0, w / fw});
      continue;
    }
    size_t k = 1;
    while (k + 1 < frames.size() && w > frames[k].weight) ++k;
    const float w0 = frames[k - 1].weight;
    const float w1 = frames[k].weight;
    const float t = w1 != w0 ? (w - w0) / (w1 - w0) : 1.0f;
    if (1.0f - t != 0.0f) out.push_back({s, static_cast<int>(k - 1), 1.0f - t});
    if (t != 0.0f) out.push_back({s, static_cast<int>(k), t});
  }
}

bool BlendShapeJob::Apply(const SparseBlendShapes& shapes, std::span<const float> weights,
                          std::span<const Vec3> basePositions, std::span<const Vec3> baseNormals,
                          std::span<Vec3> positions, std::span<Vec3> normals) {
  const auto n = static_cast<size_t>(shapes.VertexCount());
  assert(basePositions.size() == n && positions.size() == n && "blend shapes: vertex count");
  assert(baseNormals.size() == normals.size() && "blend shapes: normal count");
  shapes.ActiveFrames(weights, active_);
  if (valid_ && active_.empty() && previous_.empty()) return false;
  std::memcpy(positions.data(), basePositions.data(), n * sizeof(Vec3));
  const bool with_normals = !normals.empty() && baseNormals.size() == n;
  if (with_normals) std::memcpy(normals.data(), baseNormals.data(), n * sizeof(Vec3));
  const auto& all = shapes.Shapes();
  for (const ActiveFrame& a : active_) {
    const SparseFrame& f = all[static_cast<size_t>(a.shape)].frames[static_cast<size_t>(a.frame)];
    const float k = a.factor;
    Vec3* pos = positions.data();
    if (with_normals) {
      Vec3* nrm = normals.data();
      for (const SparseDelta& d : f.deltas) {
        pos[d.vertex] += d.position * k;
        nrm[d.vertex] += d.normal * k;
      }
    } else {
      for (const SparseDelta& d : f.deltas) pos[d.vertex] += d.position * k;
    }
  }
  previous_.swap(active_);
  valid_ = true;
  return true;
}

}  // namespace engine::render
