// glTF meshes (with their skin and morph targets) as engine meshes.
//
// Each triangle primitive becomes a sub-mesh; its vertices are appended to
// the mesh in primitive order, so the vertex count is the sum of the
// primitives' POSITION counts. Points and lines are left out with a warning;
// strips and fans become triangle lists. Streams some primitives lack are
// filled: uv and tangents with zeros, normals with smooth normals computed
// from the triangles (area weighted; also when no primitive has normals).
// TEXCOORD_0 is the uv set.
//
// Skinning: bone index i is joint i of the skin, bind pose i its inverse bind
// matrix (identity when the skin gives none). Up to four influences a vertex
// are kept (the largest, when JOINTS_1 / WEIGHTS_1 add more) and rescaled to
// sum to 1.
//
// Morph targets become blend shapes with one frame at weight 100, deltas of
// position, normal and tangent as the targets give them. Names come from the
// mesh's extras.targetNames, else the first primitive's, else the names of
// the targets' POSITION accessors, else "shape<i>".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/mesh.h"
#include "engine/status.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

struct BuiltMesh {
  std::shared_ptr<engine::Mesh> mesh;
  // The glTF material of each sub-mesh (-1: none).
  std::vector<int> materials;
  // The mesh's default morph weights, 0..100, one per blend shape.
  std::vector<float> defaultWeights;
};

// Builds glTF mesh `meshIndex`, skinned by skin `skinIndex` (-1: not skinned).
// The engine mesh is named after the glTF mesh ("mesh<i>" when it has none).
// The reason when the mesh cannot be imported.
engine::Status BuildMesh(const tinygltf::Model& model, int meshIndex, int skinIndex, BuiltMesh& out,
                         std::vector<std::string>& warnings);

// The names the blend shapes of `mesh` get, one per morph target (`count`),
// as described above.
std::vector<std::string> MorphNames(const tinygltf::Model& model, const tinygltf::Mesh& mesh, size_t count);

}  // namespace content::gltf
