// Mesh payload: vertex count, a bit set of the streams present, the streams,
// bind poses, indices, sub-meshes and blend shapes (see docs/BUNDLE_FORMAT.md).
#include <algorithm>
#include <cmath>

#include "codec_parts.h"

namespace engine::bundle {
namespace {

enum StreamBits : uint8_t { kNormals = 1, kTangents = 2, kUv = 4, kWeights = 8 };
enum DeltaBits : uint8_t { kDeltaVertices = 1, kDeltaNormals = 2, kDeltaTangents = 4, kDeltaSparse = 8 };
// How a sparse frame's delta stream is stored.
enum DeltaEncoding : uint8_t { kDeltaF32 = 0, kDeltaI16 = 1 };

static_assert(sizeof(BoneWeight) == 32 && sizeof(Mat4) == 64 && sizeof(Vec3) == 12);

// A sparse frame's stream: 16-bit steps of one scale when the step is fine
// enough, floats otherwise.
void EncodeDeltas(const std::vector<Vec3>& deltas, ByteWriter& w) {
  float largest = 0.0f;
  for (const Vec3& d : deltas) largest = std::max({largest, std::abs(d.x), std::abs(d.y), std::abs(d.z)});
  const float scale = largest / 32767.0f;
  // Rounding to the nearest step is off by at most half a step per component.
  if (!(0.5f * scale * std::sqrt(3.0f) <= kBlendShapeDeltaError)) {
    w.U8(kDeltaF32);
    w.Array(deltas);
    return;
  }
  w.U8(kDeltaI16);
  w.F32(scale);
  const float inverse = scale > 0.0f ? 1.0f / scale : 0.0f;
  for (const Vec3& d : deltas) {
    for (int c = 0; c < 3; ++c) {
      const long q = std::lround(d[c] * inverse);
      w.U16(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(q, -32767L, 32767L))));
    }
  }
}

void DecodeDeltas(ByteReader& r, size_t count, std::vector<Vec3>& out) {
  const uint8_t encoding = r.U8();
  if (encoding == kDeltaF32) {
    r.Array(out, count);
    return;
  }
  if (encoding != kDeltaI16) {
    r.Fail("unknown blend shape delta encoding " + std::to_string(encoding));
    return;
  }
  const float scale = r.F32();
  if (!std::isfinite(scale) || scale < 0.0f) r.Fail("blend shape delta scale is not a finite positive number");
  std::vector<int16_t> steps;
  if (!r.Array(steps, count * 3)) return;
  out.resize(count);
  for (size_t k = 0; k < count; ++k) {
    out[k] = Vec3(static_cast<float>(steps[3 * k]), static_cast<float>(steps[3 * k + 1]),
                  static_cast<float>(steps[3 * k + 2])) *
             scale;
  }
}

void EncodeFrame(const BlendShapeFrame& dense, size_t vertexCount, ByteWriter& w) {
  const BlendShapeFrame f = SparseFrame(dense, vertexCount);
  w.F32(f.weight);
  w.U8((f.deltaVertices.empty() ? 0 : kDeltaVertices) | (f.deltaNormals.empty() ? 0 : kDeltaNormals) |
       (f.deltaTangents.empty() ? 0 : kDeltaTangents) | kDeltaSparse);
  w.U32(static_cast<uint32_t>(f.vertexIndices.size()));
  w.Array(f.vertexIndices);
  for (const auto* stream : {&f.deltaVertices, &f.deltaNormals, &f.deltaTangents}) {
    if (!stream->empty()) EncodeDeltas(*stream, w);
  }
}

void DecodeFrame(ByteReader& r, uint32_t vertexCount, BlendShapeFrame& f) {
  f.weight = r.F32();
  const uint8_t d = r.U8();
  if (d & ~(kDeltaVertices | kDeltaNormals | kDeltaTangents | kDeltaSparse)) {
    r.Fail("unknown blend shape streams");
    return;
  }
  if (!(d & kDeltaSparse)) {
    // Every vertex's delta as floats: the form before sparse frames.
    if (d & kDeltaVertices) r.Array(f.deltaVertices, vertexCount);
    if (d & kDeltaNormals) r.Array(f.deltaNormals, vertexCount);
    if (d & kDeltaTangents) r.Array(f.deltaTangents, vertexCount);
    return;
  }
  const uint32_t count = r.Count(sizeof(uint32_t), "blend shape deltas");
  if (count > vertexCount) {
    r.Fail("blend shape frame moves " + std::to_string(count) + " of " + std::to_string(vertexCount) + " vertices");
    return;
  }
  r.Array(f.vertexIndices, count);
  if (d & kDeltaVertices) DecodeDeltas(r, count, f.deltaVertices);
  if (d & kDeltaNormals) DecodeDeltas(r, count, f.deltaNormals);
  if (d & kDeltaTangents) DecodeDeltas(r, count, f.deltaTangents);
}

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
    for (const BlendShapeFrame& f : shape.frames) EncodeFrame(f, m.vertices.size(), w);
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
  const uint32_t shapeCount = r.Count(8, "blend shapes");
  std::vector<BlendShape> shapes(shapeCount);
  for (BlendShape& shape : shapes) {
    shape.name = r.String(kMaxKeyBytes);
    const uint32_t frames = r.Count(5, "blend shape frames");
    shape.frames.resize(frames);
    for (BlendShapeFrame& f : shape.frames) {
      // Frames of the older dense form are kept sparse in memory too.
      DecodeFrame(r, n, f);
      if (r.ok() && !f.Sparse()) f = SparseFrame(f, n);
    }
    if (!r.ok()) return nullptr;
  }
  if (!r.ok()) return nullptr;
  m->blendShapes = std::move(shapes);
  if (const engine::Status valid = m->Validate(); !valid) {
    r.Fail(valid.Error());
    return nullptr;
  }
  return m;
}

}  // namespace engine::bundle
