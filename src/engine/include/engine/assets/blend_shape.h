// Blend shapes of a mesh: named offsets of its vertices, in frames.
//
// A frame is dense (one delta per vertex of the mesh) or sparse (deltas only
// for the vertices listed in `vertexIndices`, increasing). Meshes read from a
// bundle hold sparse frames; a mesh built in code may hold either. Consumers
// walk a frame with DeltaCount() and VertexOf() and treat both alike.
//
// A mesh keeps its shapes in a BlendShapeList: copies of a mesh share one set
// of shapes (they never change once loaded), and only a change through
// Mutable() gives a mesh a set of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

// One frame of a blend shape: the offsets reached at `weight` (0..100). With
// `vertexIndices` empty each delta stream is empty (no change) or one entry
// per vertex of the mesh; otherwise each stream is empty or one entry per
// listed vertex.
struct BlendShapeFrame {
  float weight = 100.0f;
  std::vector<Vec3> deltaVertices;
  std::vector<Vec3> deltaNormals;
  std::vector<Vec3> deltaTangents;
  // The vertices the deltas belong to, increasing; empty: every vertex.
  std::vector<uint32_t> vertexIndices;

  bool Sparse() const { return !vertexIndices.empty(); }
  // How many deltas each non-empty stream holds on a mesh of `vertexCount` vertices.
  size_t DeltaCount(size_t vertexCount) const { return Sparse() ? vertexIndices.size() : vertexCount; }
  // The vertex that delta `k` moves.
  uint32_t VertexOf(size_t k) const { return Sparse() ? vertexIndices[k] : static_cast<uint32_t>(k); }
  friend bool operator==(const BlendShapeFrame&, const BlendShapeFrame&) = default;
};

// A named blend shape; frames in increasing weight.
struct BlendShape {
  std::string name;
  std::vector<BlendShapeFrame> frames;
  friend bool operator==(const BlendShape&, const BlendShape&) = default;
};

// The largest error of one delta component stored in a bundle (they are
// stored as 16-bit steps where that is fine enough): metres for positions,
// the same figure for the unitless normal and tangent offsets. Well below a
// tenth of a millimetre even where a few shapes add up.
inline constexpr float kBlendShapeDeltaError = 2.5e-5f;

// The sparse form of `frame` on a mesh of `vertexCount` vertices: only the
// vertices whose position, normal or tangent delta is not zero, in vertex
// order. A frame whose streams are not sized to the mesh is returned as it is.
BlendShapeFrame SparseFrame(const BlendShapeFrame& frame, size_t vertexCount);

// True when both lists hold the same shapes on a mesh of `vertexCount`
// vertices, dense or sparse alike, each delta component within `tolerance`.
bool SameBlendShapes(const std::vector<BlendShape>& a, const std::vector<BlendShape>& b, size_t vertexCount,
                     float tolerance);

// The blend shapes of a mesh, shared between copies of the mesh.
class BlendShapeList {
 public:
  using Shapes = std::vector<BlendShape>;

  BlendShapeList() = default;
  BlendShapeList(Shapes shapes);  // NOLINT(google-explicit-constructor): a list is its shapes
  BlendShapeList& operator=(Shapes shapes);

  size_t size() const { return shapes_ ? shapes_->size() : 0; }
  bool empty() const { return size() == 0; }
  const BlendShape& operator[](size_t index) const { return (*shapes_)[index]; }
  Shapes::const_iterator begin() const { return All().begin(); }
  Shapes::const_iterator end() const { return All().end(); }
  const Shapes& All() const;

  // The shapes to change: this list's own, copied first when another list
  // shares them.
  Shapes& Mutable();
  void push_back(BlendShape shape) { Mutable().push_back(std::move(shape)); }

  // The shapes as one immutable object (nullptr when there are none): what a
  // renderer keeps to tell whether the shapes changed and to read them later.
  std::shared_ptr<const Shapes> Shared() const { return shapes_; }
  // True when both lists hold the very same shapes (not merely equal ones).
  bool SharedWith(const BlendShapeList& other) const { return shapes_ && shapes_ == other.shapes_; }

  // Bytes held by the shapes' deltas and vertex lists.
  size_t DeltaBytes() const;

  friend bool operator==(const BlendShapeList& a, const BlendShapeList& b) { return a.All() == b.All(); }

 private:
  std::shared_ptr<Shapes> shapes_;
};

}  // namespace engine
