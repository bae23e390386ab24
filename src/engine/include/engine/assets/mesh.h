// Meshes: vertex streams, an index buffer split into sub-meshes, skinning
// data and blend shapes.
//
// Every per-vertex stream other than `vertices` is either empty or exactly
// VertexCount() long; Validate() says which rule a mesh breaks. Triangles
// are lists of three indices; winding is clockwise seen from the front
// (left-handed engine space).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/blend_shape.h"
#include "engine/math.h"
#include "engine/status.h"

namespace engine {

// Up to four bone influences of a vertex. Indices point into the mesh's
// `bindposes` (and the skinned renderer's `bones`); unused slots have weight 0.
struct BoneWeight {
  std::array<int32_t, 4> boneIndex{0, 0, 0, 0};
  std::array<float, 4> weight{0.0f, 0.0f, 0.0f, 0.0f};
  friend bool operator==(const BoneWeight&, const BoneWeight&) = default;
};

// A range of the index buffer drawn with one material.
struct SubMeshDescriptor {
  uint32_t indexStart = 0;
  uint32_t indexCount = 0;
  friend bool operator==(const SubMeshDescriptor&, const SubMeshDescriptor&) = default;
};

class Mesh;

// One entry of Mesh::CombineMeshes: a mesh and which of its sub-meshes to take
// (-1: all of them).
struct CombineInstance {
  std::shared_ptr<const Mesh> mesh;
  int subMeshIndex = -1;
};

class Mesh final : public Asset {
  ENGINE_ASSET(Mesh)

 public:
  explicit Mesh(std::string name = {});

  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  // xyz the tangent, w the handedness of the bitangent (+1 or -1).
  std::vector<Vec4> tangents;
  std::vector<Vec2> uv;
  std::vector<BoneWeight> boneWeights;
  // Inverse bind matrices, one per bone.
  std::vector<Mat4> bindposes;
  std::vector<uint32_t> indices;
  // Ranges of `indices`; a mesh with indices and no sub-meshes draws all of
  // them as one sub-mesh (SubMeshCount() 1).
  std::vector<SubMeshDescriptor> subMeshes;
  // Shared with the mesh's copies until one of them changes its shapes.
  BlendShapeList blendShapes;

  int VertexCount() const { return static_cast<int>(vertices.size()); }
  int SubMeshCount() const;
  // The range of sub-mesh `index`; empty for an index out of range.
  SubMeshDescriptor GetSubMesh(int index) const;
  // The indices of one sub-mesh; empty for an index out of range.
  std::span<const uint32_t> GetIndices(int subMesh) const;

  int BlendShapeCount() const { return static_cast<int>(blendShapes.size()); }
  // The index of the blend shape with this exact name, or -1.
  int GetBlendShapeIndex(std::string_view name) const;
  // The name of blend shape `index`; empty for an index out of range.
  std::string_view GetBlendShapeName(int index) const;

  // Fine when the mesh is consistent; otherwise fails with the first rule it breaks
  // ("normals: 3 entries for 4 vertices", "index 9 past 4 vertices", ...).
  Status Validate() const;

  // A copy with the same name and data: its vertex streams are its own, its
  // blend shapes are shared with this mesh (BlendShapeList).
  std::shared_ptr<Mesh> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }

  // Replaces this mesh's data by the entries combined, in order, without
  // applying any transform. Consecutive entries naming the same mesh share
  // its vertices (one copy, so the sub-meshes of one skinned piece keep one
  // set of bones); each new mesh appends its vertices, its bind poses, and
  // its bone weights with indices shifted past the bind poses before it.
  // With `mergeSubMeshes` all indices form one sub-mesh, otherwise each entry
  // is a sub-mesh of its own. Streams missing from some meshes are filled with
  // zeros (uv, normals, tangents, weights) when any mesh has them. Blend shapes
  // are merged by name into sparse frames (the vertices any mesh's frame
  // moves); the frame weights of its first mesh are kept. Entries without a mesh or
  // with a sub-mesh index out of range are skipped with a warning.
  void CombineMeshes(std::span<const CombineInstance> combine, bool mergeSubMeshes);

  // Same data (name and identity aside). Blend shapes compare by what they
  // do, dense or sparse alike, each delta within `deltaTolerance` (a mesh
  // read back from a bundle: kBlendShapeDeltaError).
  bool SameData(const Mesh& other, float deltaTolerance = 0.0f) const;

  // Counts the changes of the contents that renderers must see: code that
  // changes a mesh that may have been drawn already (replaces or edits its
  // streams, indices or shapes) calls MarkModified() after it; the renderers
  // derive and upload the mesh again then. A change of the vertex or index
  // count is seen without it.
  uint64_t Modifications() const { return modifications_; }
  void MarkModified() { ++modifications_; }

 private:
  uint64_t modifications_ = 0;
};

}  // namespace engine
