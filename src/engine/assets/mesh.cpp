#include "engine/assets/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

template <class V>
bool StreamSized(const std::vector<V>& stream, size_t vertexCount) {
  return stream.empty() || stream.size() == vertexCount;
}

template <class V>
std::string SizeError(std::string_view what, const std::vector<V>& stream, size_t vertexCount) {
  return std::string(what) + ": " + std::to_string(stream.size()) + " entries for " + std::to_string(vertexCount) +
         " vertices";
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// True when no component is infinite or NaN (all exponent bits set).
bool AllFinite(const std::vector<Vec3>& v) {
  static_assert(sizeof(Vec3) == 12);
  const auto* bytes = reinterpret_cast<const uint8_t*>(v.data());
  const size_t floats = v.size() * 3;
  uint32_t bad = 0;
  for (size_t i = 0; i < floats; ++i) {
    uint32_t bits;
    std::memcpy(&bits, bytes + i * 4, 4);
    bad |= static_cast<uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
  }
  return bad == 0;
}

// True when every index is below `n` and greater than the one before it.
bool IncreasingBelow(const std::vector<uint32_t>& indices, size_t n) {
  uint32_t bad = 0;
  for (size_t i = 1; i < indices.size(); ++i) bad |= static_cast<uint32_t>(indices[i] <= indices[i - 1]);
  return bad == 0 && (indices.empty() || indices.back() < n);
}

}  // namespace

Mesh::Mesh(std::string name) : Asset(std::move(name)) {}

int Mesh::SubMeshCount() const {
  if (!subMeshes.empty()) return static_cast<int>(subMeshes.size());
  return indices.empty() ? 0 : 1;
}

SubMeshDescriptor Mesh::GetSubMesh(int index) const {
  if (index < 0 || index >= SubMeshCount()) return {};
  if (subMeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
  return subMeshes[static_cast<size_t>(index)];
}

std::span<const uint32_t> Mesh::GetIndices(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return {};
  const SubMeshDescriptor d = GetSubMesh(subMesh);
  return std::span<const uint32_t>(indices).subspan(d.indexStart, d.indexCount);
}

int Mesh::GetBlendShapeIndex(std::string_view name) const {
  for (size_t i = 0; i < blendShapes.size(); ++i) {
    if (blendShapes[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string_view Mesh::GetBlendShapeName(int index) const {
  if (index < 0 || index >= BlendShapeCount()) return {};
  return blendShapes[static_cast<size_t>(index)].name;
}

Status Mesh::Validate() const {
  const size_t n = vertices.size();
  if (n > 0xFFFFFFFFu) return Failure{"vertices: more than 2^32 vertices"};
  if (!StreamSized(normals, n)) return Failure{SizeError("normals", normals, n)};
  if (!StreamSized(tangents, n)) return Failure{SizeError("tangents", tangents, n)};
  if (!StreamSized(uv, n)) return Failure{SizeError("uv", uv, n)};
  if (!StreamSized(boneWeights, n)) return Failure{SizeError("boneWeights", boneWeights, n)};
  // Each check runs as one branch-free pass first (meshes can be large) and
  // looks for the culprit only when the pass found one.
  if (!AllFinite(vertices)) {
    for (size_t i = 0; i < n; ++i) {
      if (!Finite(vertices[i])) return Failure{"vertex " + std::to_string(i) + " is not finite"};
    }
  }
  uint32_t maxIndex = 0;
  for (uint32_t index : indices) maxIndex = std::max(maxIndex, index);
  if (!indices.empty() && maxIndex >= n) {
    return Failure{"index " + std::to_string(maxIndex) + " past " + std::to_string(n) + " vertices"};
  }
  for (size_t i = 0; i < subMeshes.size(); ++i) {
    const auto& s = subMeshes[i];
    if (uint64_t{s.indexStart} + s.indexCount > indices.size()) {
      return Failure{"sub-mesh " + std::to_string(i) + " runs past " + std::to_string(indices.size()) + " indices"};
    }
  }
  const auto bones = static_cast<uint32_t>(std::min<size_t>(bindposes.size(), UINT32_MAX));
  uint32_t badWeight = 0;
  for (const BoneWeight& w : boneWeights) {
    for (int k = 0; k < 4; ++k) {
      uint32_t bits;
      std::memcpy(&bits, &w.weight[k], 4);
      const bool used = w.weight[k] != 0.0f;
      badWeight |= static_cast<uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
      badWeight |= static_cast<uint32_t>(used & (static_cast<uint32_t>(w.boneIndex[k]) >= bones));
    }
  }
  if (badWeight != 0) {
    for (const BoneWeight& w : boneWeights) {
      for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(w.weight[k])) return Failure{"bone weight is not finite"};
        if (w.weight[k] != 0.0f && (w.boneIndex[k] < 0 || static_cast<size_t>(w.boneIndex[k]) >= bindposes.size())) {
          return Failure{"bone index " + std::to_string(w.boneIndex[k]) + " past " + std::to_string(bindposes.size()) +
                 " bind poses"};
        }
      }
    }
  }
  for (const BlendShape& shape : blendShapes) {
    if (shape.name.empty()) return Failure{"blend shape without a name"};
    if (shape.frames.empty()) return Failure{"blend shape '" + shape.name + "' has no frames"};
    float last = -INFINITY;
    for (const BlendShapeFrame& f : shape.frames) {
      if (!std::isfinite(f.weight) || f.weight <= last) {
        return Failure{"blend shape '" + shape.name + "': frame weights not increasing"};
      }
      last = f.weight;
      const size_t deltas = f.DeltaCount(n);
      if (!StreamSized(f.deltaVertices, deltas) || !StreamSized(f.deltaNormals, deltas) ||
          !StreamSized(f.deltaTangents, deltas)) {
        return Failure{"blend shape '" + shape.name + "': deltas not sized to " + std::to_string(deltas) +
               (f.Sparse() ? " listed vertices" : " vertices")};
      }
      if (!IncreasingBelow(f.vertexIndices, n)) {
        return Failure{"blend shape '" + shape.name + "': vertex list not increasing below " + std::to_string(n)};
      }
    }
  }
  return {};
}

std::shared_ptr<Mesh> Mesh::Copy() const {
  auto m = std::make_shared<Mesh>(Name());
  m->vertices = vertices;
  m->normals = normals;
  m->tangents = tangents;
  m->uv = uv;
  m->boneWeights = boneWeights;
  m->bindposes = bindposes;
  m->indices = indices;
  m->subMeshes = subMeshes;
  m->blendShapes = blendShapes;
  return m;
}

bool Mesh::SameData(const Mesh& o, float deltaTolerance) const {
  return vertices == o.vertices && normals == o.normals && tangents == o.tangents && uv == o.uv &&
         boneWeights == o.boneWeights && bindposes == o.bindposes && indices == o.indices &&
         subMeshes == o.subMeshes &&
         (blendShapes.SharedWith(o.blendShapes) ||
          SameBlendShapes(blendShapes.All(), o.blendShapes.All(), vertices.size(), deltaTolerance));
}

}  // namespace engine
