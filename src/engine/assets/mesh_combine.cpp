// Mesh::CombineMeshes: concatenates meshes without transforming them.
#include <string>

#include "engine/assets/mesh.h"
#include "engine/log.h"

namespace engine {
namespace {

// One mesh of the result with the index ranges taken from it.
struct Piece {
  const Mesh* mesh = nullptr;
  uint32_t vertexBase = 0;
  int32_t boneBase = 0;
  std::vector<SubMeshDescriptor> ranges;
};

template <class V>
void AppendStream(std::vector<V>& out, const std::vector<V>& in, size_t count, bool wanted) {
  if (!wanted) return;
  if (in.size() == count) {
    out.insert(out.end(), in.begin(), in.end());
  } else {
    out.resize(out.size() + count, V{});
  }
}

// Appends `from` (a frame of a mesh of `n` vertices placed at `base`) to the
// sparse frame `to`, with zeros for streams `to` has and `from` lacks.
void AppendFrame(const BlendShapeFrame& from, size_t n, uint32_t base, BlendShapeFrame& to, bool withNormals,
                 bool withTangents) {
  const BlendShapeFrame f = SparseFrame(from, n);
  const size_t count = f.vertexIndices.size();
  auto append = [&](const std::vector<Vec3>& in, std::vector<Vec3>& out) {
    if (in.size() == count) {
      out.insert(out.end(), in.begin(), in.end());
    } else {
      out.resize(out.size() + count, Vec3(0.0f));
    }
  };
  // A frame not sized to its mesh moves nothing.
  if (f.deltaVertices.size() != count && f.deltaNormals.size() != count && f.deltaTangents.size() != count) return;
  for (uint32_t v : f.vertexIndices) to.vertexIndices.push_back(v + base);
  append(f.deltaVertices, to.deltaVertices);
  if (withNormals) append(f.deltaNormals, to.deltaNormals);
  if (withTangents) append(f.deltaTangents, to.deltaTangents);
}

void MergeBlendShapes(const std::vector<Piece>& pieces, std::vector<BlendShape>& out) {
  for (const Piece& p : pieces) {
    for (const BlendShape& shape : p.mesh->blendShapes) {
      bool known = false;
      for (const BlendShape& o : out) known = known || o.name == shape.name;
      if (known) continue;
      BlendShape merged;
      merged.name = shape.name;
      for (const BlendShapeFrame& f : shape.frames) {
        BlendShapeFrame frame;
        frame.weight = f.weight;
        merged.frames.push_back(std::move(frame));
      }
      out.push_back(std::move(merged));
    }
  }
  for (BlendShape& merged : out) {
    for (size_t k = 0; k < merged.frames.size(); ++k) {
      BlendShapeFrame& frame = merged.frames[k];
      bool anyNormals = false;
      bool anyTangents = false;
      for (const Piece& p : pieces) {
        const int s = p.mesh->GetBlendShapeIndex(merged.name);
        if (s < 0 || k >= p.mesh->blendShapes[static_cast<size_t>(s)].frames.size()) continue;
        const BlendShapeFrame& f = p.mesh->blendShapes[static_cast<size_t>(s)].frames[k];
        anyNormals = anyNormals || !f.deltaNormals.empty();
        anyTangents = anyTangents || !f.deltaTangents.empty();
      }
      // Pieces come in vertex order, so the merged vertex list stays increasing.
      for (const Piece& p : pieces) {
        const int s = p.mesh->GetBlendShapeIndex(merged.name);
        if (s < 0 || k >= p.mesh->blendShapes[static_cast<size_t>(s)].frames.size()) continue;
        AppendFrame(p.mesh->blendShapes[static_cast<size_t>(s)].frames[k], p.mesh->vertices.size(), p.vertexBase,
                    frame, anyNormals, anyTangents);
      }
      if (frame.vertexIndices.empty()) {
        frame.deltaVertices.clear();
        frame.deltaNormals.clear();
        frame.deltaTangents.clear();
      }
    }
  }
}

}  // namespace

void Mesh::CombineMeshes(std::span<const CombineInstance> combine, bool mergeSubMeshes) {
  std::vector<Piece> pieces;
  size_t vertexCount = 0;
  size_t boneCount = 0;
  for (size_t i = 0; i < combine.size(); ++i) {
    const CombineInstance& c = combine[i];
    if (!c.mesh) {
      Log::Warning("CombineMeshes: entry " + std::to_string(i) + " has no mesh, skipped");
      continue;
    }
    if (c.subMeshIndex < -1 || c.subMeshIndex >= c.mesh->SubMeshCount()) {
      Log::Warning("CombineMeshes: entry " + std::to_string(i) + " asks for sub-mesh " +
                   std::to_string(c.subMeshIndex) + " of mesh '" + c.mesh->Name() + "' with " +
                   std::to_string(c.mesh->SubMeshCount()) + ", skipped");
      continue;
    }
    if (pieces.empty() || pieces.back().mesh != c.mesh.get()) {
      Piece p;
      p.mesh = c.mesh.get();
      p.vertexBase = static_cast<uint32_t>(vertexCount);
      p.boneBase = static_cast<int32_t>(boneCount);
      vertexCount += c.mesh->vertices.size();
      boneCount += c.mesh->bindposes.size();
      pieces.push_back(std::move(p));
    }
    if (c.subMeshIndex >= 0) {
      pieces.back().ranges.push_back(c.mesh->GetSubMesh(c.subMeshIndex));
    } else {
      for (int s = 0; s < c.mesh->SubMeshCount(); ++s) pieces.back().ranges.push_back(c.mesh->GetSubMesh(s));
    }
  }

  bool hasNormals = false, hasTangents = false, hasUv = false, hasWeights = false;
  for (const Piece& p : pieces) {
    hasNormals = hasNormals || !p.mesh->normals.empty();
    hasTangents = hasTangents || !p.mesh->tangents.empty();
    hasUv = hasUv || !p.mesh->uv.empty();
    hasWeights = hasWeights || !p.mesh->boneWeights.empty();
  }

  // Built aside: an input may be this mesh itself. Every stream is sized
  // once, so the merge copies each byte once.
  size_t indexCount = 0;
  for (const Piece& p : pieces) {
    for (const SubMeshDescriptor& r : p.ranges) indexCount += r.indexCount;
  }
  Mesh out;
  out.vertices.reserve(vertexCount);
  if (hasNormals) out.normals.reserve(vertexCount);
  if (hasTangents) out.tangents.reserve(vertexCount);
  if (hasUv) out.uv.reserve(vertexCount);
  if (hasWeights) out.boneWeights.reserve(vertexCount);
  out.bindposes.reserve(boneCount);
  out.indices.reserve(indexCount);
  for (const Piece& p : pieces) {
    const Mesh& m = *p.mesh;
    const size_t n = m.vertices.size();
    out.vertices.insert(out.vertices.end(), m.vertices.begin(), m.vertices.end());
    AppendStream(out.normals, m.normals, n, hasNormals);
    AppendStream(out.tangents, m.tangents, n, hasTangents);
    AppendStream(out.uv, m.uv, n, hasUv);
    if (hasWeights) {
      const size_t first = out.boneWeights.size();
      AppendStream(out.boneWeights, m.boneWeights, n, true);
      if (m.boneWeights.size() == n && p.boneBase != 0) {
        // Plain locals, so the four adds of a vertex become one vector add.
        BoneWeight* w = out.boneWeights.data() + first;
        const int32_t base = p.boneBase;
        for (size_t v = 0; v < n; ++v) {
          for (int i = 0; i < 4; ++i) w[v].boneIndex[static_cast<size_t>(i)] += base;
        }
      }
    }
    out.bindposes.insert(out.bindposes.end(), m.bindposes.begin(), m.bindposes.end());
    for (const SubMeshDescriptor& r : p.ranges) {
      const uint32_t start = static_cast<uint32_t>(out.indices.size());
      out.indices.resize(start + r.indexCount);
      const uint32_t* from = m.indices.data() + r.indexStart;
      uint32_t* to = out.indices.data() + start;
      const uint32_t base = p.vertexBase;
      const uint32_t count = r.indexCount;
      uint32_t k = 0;
      // Four at a time (loads before stores), which the compiler turns into vector code.
      for (; k + 4 <= count; k += 4) {
        const uint32_t a = from[k], b = from[k + 1], c = from[k + 2], d = from[k + 3];
        to[k] = a + base;
        to[k + 1] = b + base;
        to[k + 2] = c + base;
        to[k + 3] = d + base;
      }
      for (; k < count; ++k) to[k] = from[k] + base;
      if (!mergeSubMeshes) out.subMeshes.push_back({start, r.indexCount});
    }
  }
  if (mergeSubMeshes && !out.indices.empty()) {
    out.subMeshes.push_back({0, static_cast<uint32_t>(out.indices.size())});
  }
  std::vector<BlendShape> shapes;
  MergeBlendShapes(pieces, shapes);

  MarkModified();
  vertices = std::move(out.vertices);
  normals = std::move(out.normals);
  tangents = std::move(out.tangents);
  uv = std::move(out.uv);
  boneWeights = std::move(out.boneWeights);
  bindposes = std::move(out.bindposes);
  indices = std::move(out.indices);
  subMeshes = std::move(out.subMeshes);
  blendShapes = std::move(shapes);
}

}  // namespace engine
