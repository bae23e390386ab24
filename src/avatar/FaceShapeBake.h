// Baking blend-shape weights into a mesh's own vertex data.
//
// Each entry adds weight × the first frame's deltas of one blend shape to the
// positions, the normals and the xyz of the tangents (the tangents' w stays).
// A delta stream that is empty, or not one entry per vertex (per listed vertex
// of a sparse frame), changes nothing;
// so does a shape index out of range or a shape without frames. The mesh's
// streams are read once and written back once, as new buffers, so a renderer
// that holds the mesh sees changed data.
//
// BakeBlendShapes is the fast path: each stream as a flat run of floats, up to
// eight shapes added per pass over it, four floats at a time, entries of
// weight 0 skipped; sparse frames add only the vertices they list. The sums
// are taken in entry order, as one shape at a time would. BakeBlendShapesReference is the plain per-vertex loop the fast path
// is checked against.
#pragma once

#include <span>

#include "engine/assets/mesh.h"

namespace tavo {

struct BakeEntry {
  // Index of the blend shape in the mesh.
  int shape = 0;
  // Factor of its deltas (the face-shape weight, 0..1).
  float weight = 0.0f;
};

void BakeBlendShapes(engine::Mesh& mesh, std::span<const BakeEntry> entries);
void BakeBlendShapesReference(engine::Mesh& mesh, std::span<const BakeEntry> entries);

}  // namespace tavo
