// Mesh payload: vertex count, a bit set of the streams present, the streams,
// bind poses, indices, sub-meshes and blend shapes (see docs/BUNDLE_FORMAT.md).
#include "codec_parts.h"

namespace engine::bundle {
namespace {

enum StreamBits : uint8_t { kNormals = 1, kTangents = 2, kUv = 4, kWeights = 8 };
enum DeltaBits : uint8_t { kDeltaVertices = 1, kDeltaNormals = 2, kDeltaTangents = 4 };

static_assert(sizeof(BoneWeight) == 32 && sizeof(Mat4) == 64 && sizeof(Vec3) == 12);

}  // namespace

void EncodeMesh(const Mesh& m, ByteWriter& w) {
  w.U32(static_cast<uint32_t>(m.vertices.size()));
  const uint8_t bits = (m.normals.empty() ? 0 : kNormals) | (m.tangents.empty() ? 0 : kTangents) |
                       (m.uv.empty() ? 0 : kUv) | (m.boneWeights.empty() ? 0 : kWeights);
  w.U8(bits);
  w.Array(m.vertices);
  w.Array(m.normals);
  w.Array(m.tangents);
  w.Array(m.uv);
  w.Array(m.boneWeights);
  w.U32(static_cast<uint32_t>(m.bindposes.size()));
  w.Array(m.bindposes);
  w.U32(static_cast<uint32_t>(m.indices.size()));
  w.Array(m.indices);
  w.U32(static_cast<uint32_t>(m.subMeshes.size()));
  for (const SubMeshDescriptor& s : m.subMeshes) {
    w.U32(s.indexStart);
    w.U32(s.indexCount);
  }
  w.U32(static_cast<uint32_t>(m.blendShapes.size()));
  for (const BlendShape& shape : m.blendShapes) {
    w.String(shape.name);
    w.U32(static_cast<uint32_t>(shape.frames.size()));
    for (const BlendShapeFrame& f : shape.frames) {
      w.F32(f.weight);
      w.U8((f.deltaVertices.empty() ? 0 : kDeltaVertices) | (f.deltaNormals.empty() ? 0 : kDeltaNormals) |
           (f.deltaTangents.empty() ? 0 : kDeltaTangents));
      w.Array(f.deltaVertices);
      w.Array(f.deltaNormals);
      w.Array(f.deltaTangents);
    }
  }
}

std::shared_ptr<Asset> DecodeMesh(std::string name, ByteReader& r) {
  auto m = std::make_shared<Mesh>(std::move(name));
  const uint32_t n = r.Count(sizeof(Vec3), "vertices");
  const uint8_t bits = r.U8();
  if (bits & ~(kNormals | kTangents | kUv | kWeights)) r.Fail("unknown vertex streams");
  r.Array(m->vertices, n);
  if (bits & kNormals) r.Array(m->normals, n);
  if (bits & kTangents) r.Array(m->tangents, n);
  if (bits & kUv) r.Array(m->uv, n);
  if (bits & kWeights) r.Array(m->boneWeights, n);
  r.Array(m->bindposes, r.Count(sizeof(Mat4), "bind poses"));
  r.Array(m->indices, r.Count(sizeof(uint32_t), "indices"));
  const uint32_t subs = r.Count(8, "sub-meshes");
  m->subMeshes.resize(subs);
  for (SubMeshDescriptor& s : m->subMeshes) {
    s.indexStart = r.U32();
    s.indexCount = r.U32();
  }
  const uint32_t shapes = r.Count(8, "blend shapes");
  m->blendShapes.resize(shapes);
  for (BlendShape& shape : m->blendShapes) {
    shape.name = r.String(kMaxKeyBytes);
    const uint32_t frames = r.Count(5, "blend shape frames");
    shape.frames.resize(frames);
    for (BlendShapeFrame& f : shape.frames) {
      f.weight = r.F32();
      const uint8_t d = r.U8();
      if (d & ~(kDeltaVertices | kDeltaNormals | kDeltaTangents)) r.Fail("unknown blend shape streams");
      if (d & kDeltaVertices) r.Array(f.deltaVertices, n);
      if (d & kDeltaNormals) r.Array(f.deltaNormals, n);
      if (d & kDeltaTangents) r.Array(f.deltaTangents, n);
    }
    if (!r.ok()) return nullptr;
  }
  if (!r.ok()) return nullptr;
  if (std::string why = m->Validate(); !why.empty()) {
    r.Fail(why);
    return nullptr;
  }
  return m;
}

}  // namespace engine::bundle
