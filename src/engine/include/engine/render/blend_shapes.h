// Blend-shape application on the CPU from sparse deltas.
//
// A mesh's blend shapes in sparse form: for each frame, only the vertices it
// moves, with their position and normal offsets. Meshes read from bundles
// hold their frames sparse already, and those are used as they are (shared
// with the mesh, no copy); dense frames of a mesh built in code are turned
// sparse once. Applying a weight vector starts from the base vertices and
// adds only the frames of non-zero weights, so the 51 live expression weights
// of a face cost in proportion to the shapes in use; weights that did not
// change cost nothing once the output holds them.
//
// Weights are per shape, 0..100 (SkinnedMeshRenderer). A shape with several
// frames interpolates between the two frames around the weight (below the
// first frame, from the base mesh to the first frame); past the last frame
// the line through the last two frames goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/assets/mesh.h"
#include "engine/math.h"

namespace engine::render {

// A frame and the factor its deltas are added with.
struct ActiveFrame {
  int shape = 0;
  int frame = 0;
  float factor = 0.0f;
  friend bool operator==(const ActiveFrame&, const ActiveFrame&) = default;
};

class SparseBlendShapes {
 public:
  SparseBlendShapes() = default;
  // The shapes of `mesh`, every frame sparse.
  explicit SparseBlendShapes(const Mesh& mesh);

  int ShapeCount() const { return static_cast<int>(Shapes().size()); }
  int VertexCount() const { return vertex_count_; }
  const BlendShapeList::Shapes& Shapes() const { return shapes_ ? *shapes_ : none_; }
  // True when these are the mesh's own shapes, not a sparse copy of them.
  bool SharedWith(const Mesh& mesh) const { return shapes_ && shapes_ == mesh.blendShapes.Shared(); }
  // Total deltas kept, over every frame.
  size_t DeltaCount() const;

  // The frames a weight vector uses and their factors, in shape order.
  // Zero weights (and weights past the shape count) give nothing.
  void ActiveFrames(std::span<const float> weights, std::vector<ActiveFrame>& out) const;

 private:
  std::shared_ptr<const BlendShapeList::Shapes> shapes_;
  BlendShapeList::Shapes none_;
  int vertex_count_ = 0;
};

// Applies weights to the base positions and normals into `positions` and
// `normals` (each VertexCount() long), touching only what changes.
//
// Keeps what it last applied: when the new weights use the same frames with
// the same factors as the last ones (all zero included) the output is left as
// it is and Apply returns false; it returns true when the output changed and
// must be uploaded.
class BlendShapeJob {
 public:
  bool Apply(const SparseBlendShapes& shapes, std::span<const float> weights,
             std::span<const Vec3> basePositions, std::span<const Vec3> baseNormals,
             std::span<Vec3> positions, std::span<Vec3> normals);

  // Forget the last application (the next Apply rewrites the whole output).
  void Invalidate() { valid_ = false; }

  // After an Apply that returned true: the first vertex and one past the last
  // whose output may differ from before (every vertex after an Invalidate).
  std::pair<size_t, size_t> ChangedRange() const { return changed_; }

 private:
  std::vector<ActiveFrame> active_;
  std::vector<ActiveFrame> previous_;
  std::pair<size_t, size_t> changed_{0, 0};
  bool valid_ = false;
};

}  // namespace engine::render
