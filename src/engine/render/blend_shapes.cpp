/*
 * Blends weighted shapes into a mesh's positions and normals on the CPU, touching only the
 * vertices that each frame lists. SparseBlendShapes stores the deltas by vertex index and turns
 * weights into active frames with factors; BlendShapeJob adds those to the base. The job remembers
 * the last active frames to skip repeated work and to narrow changed_, so while valid_ is set it
 * has to be given the same shapes, base and output buffers.
 */
#include "engine/render/blend_shapes.h"

#include <algorithm>
#include <cstring>

#include "engine/check.h"

namespace engine::render {

SparseBlendShapes::SparseBlendShapes(const Mesh& mesh) : vertex_count_(mesh.VertexCount()) {
  bool allSparse = true;
  for (const BlendShape& shape : mesh.blendShapes) {
    for (const BlendShapeFrame& f : shape.frames) {
      allSparse = allSparse && (f.Sparse() || (f.deltaVertices.empty() && f.deltaNormals.empty()));
    }
  }
  // The mesh's own list is shared when no frame needs converting; a single dense frame makes the
  // whole list be rebuilt.
  if (allSparse) {
    shapes_ = mesh.blendShapes.Shared();
    return;
  }
  auto sparse = std::make_shared<BlendShapeList::Shapes>();
  sparse->reserve(mesh.blendShapes.size());
  const auto n = static_cast<size_t>(vertex_count_);
  for (const BlendShape& shape : mesh.blendShapes) {
    BlendShape s{shape.name, {}};
    for (const BlendShapeFrame& f : shape.frames) {
      // Positions and normals are all the renderer reads.
      BlendShapeFrame dense{f.weight, f.deltaVertices, f.deltaNormals, {}, f.vertexIndices};
      s.frames.push_back(SparseFrame(dense, n));
    }
    sparse->push_back(std::move(s));
  }
  shapes_ = std::move(sparse);
}

size_t SparseBlendShapes::DeltaCount() const {
  size_t n = 0;
  for (const auto& s : Shapes()) {
    for (const auto& f : s.frames) n += f.vertexIndices.size();
  }
  return n;
}

// Gives at most two frames per shape, the neighbours of its weight. Weights without a shape and
// shapes without a weight are ignored.
void SparseBlendShapes::ActiveFrames(std::span<const float> weights, std::vector<ActiveFrame>& out) const {
  out.clear();
  const auto& shapes = Shapes();
  const size_t n = std::min(weights.size(), shapes.size());
  for (size_t i = 0; i < n; ++i) {
    const float w = weights[i];
    if (w == 0.0f) continue;
    const auto& frames = shapes[i].frames;
    if (frames.empty()) continue;
    const int s = static_cast<int>(i);
    // Below (or at) the first frame: from the base to the first frame.
    if (frames.size() == 1 || w <= frames[0].weight) {
      // A first frame at weight 0 would divide by zero, so 100 is used instead. With a single
      // frame at 100, weight 150 gives the factor 1.5, as nothing is clamped.
      const float fw = frames[0].weight != 0.0f ? frames[0].weight : 100.0f;
      out.push_back({s, 0, w / fw});
      continue;
    }
    // The search ends at the last frame, and weights beyond it extrapolate. With frames at 50 and
    // 100, weight 75 gives 0.5 of each, and weight 120 gives -0.4 and 1.4.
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
  TAVO_ASSERT(basePositions.size() == n && positions.size() == n, "blend shapes: vertex count");
  TAVO_ASSERT(baseNormals.size() == normals.size(), "blend shapes: normal count");
  shapes.ActiveFrames(weights, active_);
  // The output buffers are not written here and must still hold the last result.
  if (valid_ && active_ == previous_) return false;
  if (valid_) {
    // Vertices no frame of the last or the new weights lists stay at the base.
    changed_ = {n, 0};
    const auto& all = shapes.Shapes();
    // The previous frames count too, since vertices that they moved may now return to the base.
    for (const auto* list : {&previous_, &active_}) {
      for (const ActiveFrame& a : *list) {
        const auto& moved = all[static_cast<size_t>(a.shape)].frames[static_cast<size_t>(a.frame)].vertexIndices;
        if (moved.empty()) continue;
        // Relies on ascending indices within a frame. The range is half-open: lists 3, 10 and 7,
        // 20 give 3 to 21.
        changed_.first = std::min<size_t>(changed_.first, moved.front());
        changed_.second = std::max<size_t>(changed_.second, moved.back() + size_t{1});
      }
    }
    if (changed_.first >= changed_.second) changed_ = {0, 0};
  } else {
    changed_ = {0, n};
  }
  // Start from the base each time, or the deltas would pile up over calls.
  std::memcpy(positions.data(), basePositions.data(), n * sizeof(Vec3));
  const bool with_normals = !normals.empty() && baseNormals.size() == n;
  if (with_normals) std::memcpy(normals.data(), baseNormals.data(), n * sizeof(Vec3));
  const auto& all = shapes.Shapes();
  for (const ActiveFrame& a : active_) {
    const BlendShapeFrame& f = all[static_cast<size_t>(a.shape)].frames[static_cast<size_t>(a.frame)];
    const float k = a.factor;
    const size_t count = f.vertexIndices.size();
    const uint32_t* index = f.vertexIndices.data();
    Vec3* pos = positions.data();
    // A frame may lack positions or normals; an array that does not match the index count is
    // skipped.
    if (f.deltaVertices.size() == count) {
      const Vec3* d = f.deltaVertices.data();
      for (size_t i = 0; i < count; ++i) pos[index[i]] += d[i] * k;
    }
    if (with_normals && f.deltaNormals.size() == count) {
      Vec3* nrm = normals.data();
      const Vec3* d = f.deltaNormals.data();
      for (size_t i = 0; i < count; ++i) nrm[index[i]] += d[i] * k;
    }
  }
  // Swapping keeps the capacity of both vectors; ActiveFrames clears the old content on the next
  // call.
  previous_.swap(active_);
  valid_ = true;
  return true;
}

}  // namespace engine::render
