// What every renderer and the ray casts derive from meshes the same way
// (private to render): a mesh's bounds and its blend shapes in sparse form,
// and the CPU-deformed vertices of a renderer whose blend-shape weights move
// them.
//
// Deformation is lazy: a renderer's vertices are deformed only when someone
// asks for them (a renderer drawing on the CPU path, a ray cast testing its
// box), and again only when its weights changed; so frames that draw nothing
// (the null renderer) deform nothing.
//
// Entries are keyed by instance id and hold weak references. A mesh's entry is
// derived again when the mesh changed (Mesh::MarkModified, or other stream
// sizes), as its GPU copy is. Collect(), once a frame, drops the entries of destroyed meshes
// and renderers, and the vertices of renderers nobody asked for lately. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/assets/mesh.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/math.h"
#include "engine/render/blend_shapes.h"

namespace engine::render {

struct MeshShape {
  // Mesh-space bounds of the base vertices.
  Vec3 boundsMin{0.0f};
  Vec3 boundsMax{0.0f};
  // The blend shapes, every frame sparse; nullptr without blend shapes.
  std::shared_ptr<SparseBlendShapes> sparse;
  // Per shape, the index of its first frame in frameDeltaMin/Max.
  std::vector<int> frameBase;
  // Per frame (shapes in order, frames in order), the box around its
  // position deltas (and no offset, where it leaves vertices out): a frame
  // added with factor f moves no vertex beyond f times this box.
  std::vector<Vec3> frameDeltaMin;
  std::vector<Vec3> frameDeltaMax;
};

struct DeformedVertices {
  std::vector<Vec3> positions;
  // Empty when the mesh has no normals.
  std::vector<Vec3> normals;
  // Distinct for every change of the vertices, over every renderer and entry.
  uint64_t version = 0;

  // The vertices changed since the last call (first, one past the last); the
  // renderer's upload takes them. An entry made anew reports all of them.
  std::pair<size_t, size_t> TakeChanged() { return std::exchange(changed_, {0, 0}); }

 private:
  friend class DeformedEntry;
  std::pair<size_t, size_t> changed_{0, 0};
};

namespace MeshDeform {
// The mesh's bounds and sparse shapes; nullptr for a mesh without vertices
// or one that fails Mesh::Validate (nothing draws it).
const MeshShape* Shape(const std::shared_ptr<Mesh>& mesh);
// The vertices `renderer` draws `mesh` with under `weights` (0..100 per
// shape); nullptr when the mesh has no blend shapes or no valid shape.
DeformedVertices* Deformed(const engine::Renderer& renderer, const std::shared_ptr<Mesh>& mesh,
                           std::span<const float> weights);
void Collect();
}  // namespace MeshDeform

}  // namespace engine::render
