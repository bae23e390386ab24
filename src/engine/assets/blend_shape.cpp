#include "engine/assets/blend_shape.h"

namespace engine {
namespace {

const BlendShapeList::Shapes& NoShapes() {
  static const BlendShapeList::Shapes none;
  return none;
}

template <class V>
size_t Bytes(const std::vector<V>& v) {
  return v.size() * sizeof(V);
}

}  // namespace

BlendShapeFrame SparseFrame(const BlendShapeFrame& frame, size_t vertexCount) {
  if (frame.Sparse()) return frame;
  auto sized = [&](const std::vector<Vec3>& s) { return s.empty() || s.size() == vertexCount; };
  if (!sized(frame.deltaVertices) || !sized(frame.deltaNormals) || !sized(frame.deltaTangents)) return frame;
  BlendShapeFrame out;
  out.weight = frame.weight;
  const bool pos = !frame.deltaVertices.empty(), nrm = !frame.deltaNormals.empty(),
             tan = !frame.deltaTangents.empty();
  const Vec3 zero(0.0f);
  for (size_t v = 0; v < vertexCount; ++v) {
    const bool moved = (pos && frame.deltaVertices[v] != zero) || (nrm && frame.deltaNormals[v] != zero) ||
                       (tan && frame.deltaTangents[v] != zero);
    if (!moved) continue;
    out.vertexIndices.push_back(static_cast<uint32_t>(v));
    if (pos) out.deltaVertices.push_back(frame.deltaVertices[v]);
    if (nrm) out.deltaNormals.push_back(frame.deltaNormals[v]);
    if (tan) out.deltaTangents.push_back(frame.deltaTangents[v]);
  }
  return out;
}

bool SameBlendShapes(const std::vector<BlendShape>& a, const std::vector<BlendShape>& b, size_t vertexCount,
                     float tolerance) {
  auto near = [tolerance](const std::vector<Vec3>& x, const std::vector<Vec3>& y) {
    if (x.size() != y.size()) return false;
    for (size_t k = 0; k < x.size(); ++k) {
      const Vec3 d = glm::abs(x[k] - y[k]);
      if (!(d.x <= tolerance && d.y <= tolerance && d.z <= tolerance)) return false;
    }
    return true;
  };
  if (a.size() != b.size()) return false;
  for (size_t s = 0; s < a.size(); ++s) {
    if (a[s].name != b[s].name || a[s].frames.size() != b[s].frames.size()) return false;
    for (size_t k = 0; k < a[s].frames.size(); ++k) {
      const BlendShapeFrame fa = SparseFrame(a[s].frames[k], vertexCount);
      const BlendShapeFrame fb = SparseFrame(b[s].frames[k], vertexCount);
      if (fa.weight != fb.weight || fa.vertexIndices != fb.vertexIndices || !near(fa.deltaVertices, fb.deltaVertices) ||
          !near(fa.deltaNormals, fb.deltaNormals) || !near(fa.deltaTangents, fb.deltaTangents)) {
        return false;
      }
    }
  }
  return true;
}

BlendShapeList::BlendShapeList(Shapes shapes) { *this = std::move(shapes); }

BlendShapeList& BlendShapeList::operator=(Shapes shapes) {
  if (shapes.empty()) {
    shapes_.reset();
  } else {
    shapes_ = std::make_shared<Shapes>(std::move(shapes));
  }
  return *this;
}

const BlendShapeList::Shapes& BlendShapeList::All() const { return shapes_ ? *shapes_ : NoShapes(); }

BlendShapeList::Shapes& BlendShapeList::Mutable() {
  if (!shapes_) {
    shapes_ = std::make_shared<Shapes>();
  } else if (shapes_.use_count() > 1) {
    shapes_ = std::make_shared<Shapes>(*shapes_);
  }
  return *shapes_;
}

size_t BlendShapeList::DeltaBytes() const {
  size_t bytes = 0;
  for (const BlendShape& s : All()) {
    for (const BlendShapeFrame& f : s.frames) {
      bytes += Bytes(f.deltaVertices) + Bytes(f.deltaNormals) + Bytes(f.deltaTangents) + Bytes(f.vertexIndices);
    }
  }
  return bytes;
}

}  // namespace engine
