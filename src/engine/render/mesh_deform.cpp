#include "render/mesh_deform.h"

#include <unordered_map>

namespace engine::render {
namespace {

// Entries nobody asked for in this many collections are dropped.
constexpr uint32_t kIdleCollections = 3;

// What identifies a mesh's contents: a change made known (Mesh::MarkModified)
// or other stream sizes make the derived data stale.
struct MeshKey {
  uint64_t modifications = 0;
  size_t vertexCount = 0;
  size_t normalCount = 0;
  size_t indexCount = 0;
  size_t shapeCount = 0;
  friend bool operator==(const MeshKey&, const MeshKey&) = default;
};

MeshKey KeyOf(const Mesh& m) {
  return {m.Modifications(), m.vertices.size(), m.normals.size(), m.indices.size(), m.blendShapes.size()};
}

struct ShapeEntry {
  std::weak_ptr<Mesh> mesh;
  MeshKey key;
  bool valid = false;
  MeshShape shape;
};

uint64_t NextVersion() {
  static uint64_t versions = 0;
  return ++versions;
}

}  // namespace

class DeformedEntry {
 public:
  Handle<engine::Renderer> renderer;
  std::weak_ptr<Mesh> mesh;
  MeshKey key;
  std::shared_ptr<SparseBlendShapes> sparse;
  BlendShapeJob job;
  DeformedVertices out;
  uint32_t lastUse = 0;

  void Apply(const Mesh& m, std::span<const float> weights) {
    const bool with_normals = !m.normals.empty();
    if (!job.Apply(*sparse, weights, m.vertices, with_normals ? std::span<const Vec3>(m.normals) : std::span<const Vec3>(),
                   out.positions, out.normals)) {
      return;
    }
    const auto [first, end] = job.ChangedRange();
    if (first >= end) return;
    auto& c = out.changed_;
    c = c.first < c.second ? std::pair{std::min(c.first, first), std::max(c.second, end)} : std::pair{first, end};
    out.version = NextVersion();
  }
};

namespace {

struct Store {
  std::unordered_map<int32_t, ShapeEntry> shapes;
  std::unordered_map<int32_t, DeformedEntry> deformed;
  uint32_t collections = 0;
};

Store& S() {
  static Store s;
  return s;
}

}  // namespace

namespace MeshDeform {

const MeshShape* Shape(const std::shared_ptr<Mesh>& mesh) {
  Store& s = S();
  const Mesh& m = *mesh;
  ShapeEntry& e = s.shapes[m.InstanceId()];
  const MeshKey key = KeyOf(m);
  if (!e.mesh.expired() && e.key == key) return e.valid ? &e.shape : nullptr;
  e.mesh = mesh;
  e.key = key;
  e.shape = {};
  e.valid = !m.vertices.empty() && m.Validate().Ok();
  if (!e.valid) return nullptr;
  e.shape.boundsMin = e.shape.boundsMax = m.vertices[0];
  for (const Vec3& v : m.vertices) {
    e.shape.boundsMin = glm::min(e.shape.boundsMin, v);
    e.shape.boundsMax = glm::max(e.shape.boundsMax, v);
  }
  if (m.BlendShapeCount() > 0) {
    e.shape.sparse = std::make_shared<SparseBlendShapes>(m);
    for (const BlendShape& shape : e.shape.sparse->Shapes()) {
      e.shape.frameBase.push_back(static_cast<int>(e.shape.frameDeltaMin.size()));
      for (const BlendShapeFrame& frame : shape.frames) {
        // A vertex the frame leaves out does not move: no offset is in the box then.
        const bool every_vertex = !frame.deltaVertices.empty() && frame.deltaVertices.size() >= m.vertices.size();
        Vec3 lo = every_vertex ? frame.deltaVertices[0] : Vec3(0.0f);
        Vec3 hi = lo;
        for (const Vec3& d : frame.deltaVertices) {
          lo = glm::min(lo, d);
          hi = glm::max(hi, d);
        }
        e.shape.frameDeltaMin.push_back(lo);
        e.shape.frameDeltaMax.push_back(hi);
      }
    }
  }
  return &e.shape;
}

DeformedVertices* Deformed(const engine::Renderer& renderer, const std::shared_ptr<Mesh>& mesh,
                           std::span<const float> weights) {
  const MeshShape* shape = Shape(mesh);
  if (shape == nullptr || !shape->sparse) return nullptr;
  Store& s = S();
  DeformedEntry& e = s.deformed[renderer.InstanceId()];
  e.lastUse = s.collections;
  const Mesh& m = *mesh;
  if (e.renderer.Get() != &renderer || e.mesh.lock() != mesh || !(e.key == KeyOf(m)) || e.sparse != shape->sparse) {
    e.renderer = Handle<engine::Renderer>(const_cast<engine::Renderer*>(&renderer));
    e.mesh = mesh;
    e.key = KeyOf(m);
    e.sparse = shape->sparse;
    e.job.Invalidate();
    e.out.positions.assign(m.vertices.size(), Vec3(0.0f));
    e.out.normals.assign(m.normals.size(), Vec3(0.0f));
    e.out.TakeChanged();
  }
  e.Apply(m, weights);
  return &e.out;
}

void Collect() {
  Store& s = S();
  const uint32_t now = ++s.collections;
  std::erase_if(s.deformed, [&](const auto& kv) {
    const DeformedEntry& e = kv.second;
    return !e.renderer || e.mesh.expired() || now - e.lastUse > kIdleCollections;
  });
  std::erase_if(s.shapes, [&](const auto& kv) {
    const auto m = kv.second.mesh.lock();
    return !m || m->Destroyed();
  });
}

}  // namespace MeshDeform
}  // namespace engine::render
