// Blend-shape application on the CPU from sparse deltas.
//
// A mesh's blend shapes are turned once into sparse frames: for each frame,
// only the vertices it moves, with their position and normal offsets, in one
// contiguous array. Applying a weight vector starts from the base vertices and
// adds only the frames of non-zero weights, so the 51 live expression weights
// of a face cost in proportion to the shapes in use; all zero costs nothing
// once the output holds the base mesh.
//
// Weights are per shape, 0..100 (SkinnedMeshRenderer). A shape with several
// frames interpolates between the two frames around the weight (below the
// first frame, from the base mesh to the first frame); past the last frame
// the line through the last two frames goes on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/assets/mesh.h"
#include "engine/math.h"

namespace engine::render {

struct SparseDelta {
  uint32_t vertex = 0;
  Vec3 position{0.0f};
  Vec3 normal{0.0f};
};

struct SparseFrame {
  float weight = 100.0f;
  std::vector<SparseDelta> deltas;
};

struct SparseShape {
  std::vector<SparseFrame> frames;
};

// A frame and the factor its deltas are added with.
struct ActiveFrame {
  int shape = 0;
  int frame = 0;
  float factor = 0.0f;
};

class SparseBlendShapes {
 public:
  SparseBlendShapes() = default;
  // Keeps the deltas of `mesh` whose position or normal offset is not zero.
  explicit SparseBlendShapes(const Mesh& mesh);

  int ShapeCount() const { return static_cast<int>(shapes_.size()); }
  int VertexCount() const { return vertex_count_; }
  const std::vector<SparseShape>& Shapes() const { return shapes_; }
  // Total deltas kept, over every frame.
  size_t DeltaCount() const;

  // The frames a weight vector uses and their factors, in shape order.
  // Zero weights (and weights past the shape count) give nothing.
  void ActiveFrames(std::span<const float> weights, std::vector<ActiveFrame>& out) const;

 private:
  std::vector<SparseShape> shapes_;
  int vertex_count_ = 0;
};

// Applies weights to the base positions and normals into `positions` and
// `normals` (each VertexCount() long), touching only what changes.
//
// Keeps what it last applied: when both the previous and the new weights are
// all zero the output is left as it is (already the base) and Apply returns
// false; it returns true when the output changed and must be uploaded.
class BlendShapeJob {
 public:
  bool Apply(const SparseBlendShapes& shapes, std::span<const float> weights,
             std::span<const Vec3> basePositions, std::span<const Vec3> baseNormals,
             std::span<Vec3> positions, std::span<Vec3> normals);

  // Forget the last application (the next Apply rewrites the whole output).
  void Invalidate() { valid_ = false; }

 private:
  std::vector<ActiveFrame> active_;
  std::vector<ActiveFrame> previous_;
  bool valid_ = false;
};

}  // namespace engine::render
