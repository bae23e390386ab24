#include "avatar/FaceShapeBake.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace tavo {
namespace {

static_assert(sizeof(engine::Vec3) == 3 * sizeof(float), "Vec3 must be three packed floats");
static_assert(sizeof(engine::Vec4) == 4 * sizeof(float), "Vec4 must be four packed floats");

// The first frame of an entry's shape, or nullptr when it has nothing to add.
const engine::BlendShapeFrame* FrameOf(const engine::Mesh& mesh, const BakeEntry& e) {
  if (e.weight == 0.0f || e.shape < 0 || e.shape >= mesh.BlendShapeCount()) return nullptr;
  const engine::BlendShape& shape = mesh.blendShapes[static_cast<size_t>(e.shape)];
  return shape.frames.empty() ? nullptr : &shape.frames.front();
}

// Up to this many shapes are added in one pass over a stream, so the output
// is read and written once per group rather than once per shape (the
// group's delta streams and the output stay within what the prefetchers follow).
constexpr size_t kGroup = 8;

// Four floats as one value: GCC and Clang lower arithmetic on it to the SIMD
// instructions of the target (SSE on x86-64, NEON on ARM).
typedef float Float4 __attribute__((vector_size(16)));

Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof(v)); }

// out[k] += w[0] * d[0][k] + ... + w[G-1] * d[G-1][k] over n floats, added in
// shape order (the same sums as one shape at a time), four floats at a time.
template <size_t G>
void AddScaledGroup(float* out, const float* const* d, const float* w, size_t n) {
  const float* p[G];
  Float4 f[G];
  for (size_t g = 0; g < G; ++g) {
    p[g] = d[g];
    f[g] = Float4{w[g], w[g], w[g], w[g]};
  }
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Float4 s = Load4(out + k);
    for (size_t g = 0; g < G; ++g) s += f[g] * Load4(p[g] + k);
    Store4(out + k, s);
  }
  for (; k < n; ++k) {
    float s = out[k];
    for (size_t g = 0; g < G; ++g) s += w[g] * p[g][k];
    out[k] = s;
  }
}

void AddScaled(float* out, const float* const* d, const float* w, size_t count, size_t n) {
  switch (count) {
    case 1: AddScaledGroup<1>(out, d, w, n); break;
    case 2: AddScaledGroup<2>(out, d, w, n); break;
    case 3: AddScaledGroup<3>(out, d, w, n); break;
    case 4: AddScaledGroup<4>(out, d, w, n); break;
    case 5: AddScaledGroup<5>(out, d, w, n); break;
    case 6: AddScaledGroup<6>(out, d, w, n); break;
    case 7: AddScaledGroup<7>(out, d, w, n); break;
    case 8: AddScaledGroup<8>(out, d, w, n); break;
    default: break;
  }
}

// Collects the delta streams that fit one output stream and adds them in groups.
class StreamBake {
 public:
  StreamBake(float* out, size_t n) : out_(out), n_(n) {}
  void Add(const std::vector<engine::Vec3>& delta, float weight) {
    if (delta.size() * 3 != n_) return;
    deltas_[count_] = reinterpret_cast<const float*>(delta.data());
    weights_[count_] = weight;
    if (++count_ == kGroup) Flush();
  }
  void Flush() {
    AddScaled(out_, deltas_, weights_, count_, n_);
    count_ = 0;
  }

 private:
  float* out_;
  size_t n_;
  const float* deltas_[kGroup] = {};
  float weights_[kGroup] = {};
  size_t count_ = 0;
};

float* Floats(std::vector<engine::Vec3>& v) { return reinterpret_cast<float*>(v.data()); }

// out[vertex k] += weight × delta k for a sparse frame's stream.
void Scatter(std::vector<engine::Vec3>& out, const engine::BlendShapeFrame& f, const std::vector<engine::Vec3>& delta,
             float weight) {
  if (out.empty() || delta.size() != f.vertexIndices.size()) return;
  engine::Vec3* o = out.data();
  const uint32_t* index = f.vertexIndices.data();
  for (size_t k = 0; k < delta.size(); ++k) o[index[k]] += weight * delta[k];
}

}  // namespace

void BakeBlendShapes(engine::Mesh& mesh, std::span<const BakeEntry> entries) {
  const size_t n = mesh.vertices.size();
  const bool hasNormals = mesh.normals.size() == n;
  const bool hasTangents = mesh.tangents.size() == n;
  std::vector<engine::Vec3> positions(mesh.vertices);
  std::vector<engine::Vec3> normals = hasNormals ? mesh.normals : std::vector<engine::Vec3>();
  // Tangent xyz, apart from w, so every stream is a flat run of floats.
  std::vector<engine::Vec3> tangents;
  if (hasTangents) {
    tangents.resize(n);
    for (size_t v = 0; v < n; ++v) tangents[v] = engine::Vec3(mesh.tangents[v]);
  }
  StreamBake bakePositions(Floats(positions), 3 * n);
  StreamBake bakeNormals(Floats(normals), hasNormals ? 3 * n : 0);
  StreamBake bakeTangents(Floats(tangents), hasTangents ? 3 * n : 0);
  for (const BakeEntry& e : entries) {
    const engine::BlendShapeFrame* f = FrameOf(mesh, e);
    if (f == nullptr) continue;
    if (f->Sparse()) {
      // The groups before it first, so every vertex still sums in entry order.
      bakePositions.Flush();
      bakeNormals.Flush();
      bakeTangents.Flush();
      Scatter(positions, *f, f->deltaVertices, e.weight);
      if (hasNormals) Scatter(normals, *f, f->deltaNormals, e.weight);
      if (hasTangents) Scatter(tangents, *f, f->deltaTangents, e.weight);
      continue;
    }
    bakePositions.Add(f->deltaVertices, e.weight);
    if (hasNormals) bakeNormals.Add(f->deltaNormals, e.weight);
    if (hasTangents) bakeTangents.Add(f->deltaTangents, e.weight);
  }
  bakePositions.Flush();
  bakeNormals.Flush();
  bakeTangents.Flush();
  mesh.MarkModified();
  mesh.vertices = std::move(positions);
  if (hasNormals) mesh.normals = std::move(normals);
  if (hasTangents) {
    std::vector<engine::Vec4> out(n);
    for (size_t v = 0; v < n; ++v) out[v] = engine::Vec4(tangents[v], mesh.tangents[v].w);
    mesh.tangents = std::move(out);
  }
}

void BakeBlendShapesReference(engine::Mesh& mesh, std::span<const BakeEntry> entries) {
  const size_t n = mesh.vertices.size();
  std::vector<engine::Vec3> positions = mesh.vertices;
  std::vector<engine::Vec3> normals = mesh.normals;
  std::vector<engine::Vec4> tangents = mesh.tangents;
  for (const BakeEntry& e : entries) {
    const engine::BlendShapeFrame* f = FrameOf(mesh, e);
    if (f == nullptr) continue;
    const size_t count = f->DeltaCount(n);
    for (size_t k = 0; k < count; ++k) {
      const uint32_t v = f->VertexOf(k);
      if (f->deltaVertices.size() == count) positions[v] += e.weight * f->deltaVertices[k];
      if (normals.size() == n && f->deltaNormals.size() == count) normals[v] += e.weight * f->deltaNormals[k];
      if (tangents.size() == n && f->deltaTangents.size() == count) {
        tangents[v] += engine::Vec4(e.weight * f->deltaTangents[k], 0.0f);
      }
    }
  }
  mesh.MarkModified();
  mesh.vertices = std::move(positions);
  mesh.normals = std::move(normals);
  mesh.tangents = std::move(tangents);
}

}  // namespace tavo
