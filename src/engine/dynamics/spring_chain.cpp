#include "engine/dynamics/spring_chain.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/component_registry.h"

namespace engine::dynamics {
namespace {

float Length(const ComponentDescription& d, std::string_view key, float fallback) {
  const double v = d.Number(key, fallback);
  return std::isfinite(v) ? std::max(0.0f, static_cast<float>(v)) : 0.0f;
}

Vec3 Point(const ComponentDescription& d, std::string_view key, const Vec3& fallback) {
  const Vec4 v = d.Vector(key, Vec4(fallback, 0.0f));
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? Vec3(v) : fallback;
}

void ReadChain(SpringBoneChain& c, const ComponentDescription& d, const InstanceNodes& nodes) {
  c.stiffness = Length(d, "stiffness", c.stiffness);
  const double damping = d.Number("damping", c.damping);
  c.damping = std::isfinite(damping) ? std::clamp(static_cast<float>(damping), 0.0f, 1.0f) : c.damping;
  c.gravity = Point(d, "gravity", c.gravity);
  c.hitRadius = Length(d, "hitRadius", c.hitRadius);
  c.colliders.clear();
  if (const auto* paths = d.Nodes("colliders")) {
    for (const std::string& p : *paths) {
      if (Transform* t = nodes.Find(p)) c.colliders.emplace_back(t);
    }
  }
}

void ReadCollider(SpringBoneCollider& c, const ComponentDescription& d, const InstanceNodes&) {
  c.radius = Length(d, "radius", c.radius);
  c.offset = Point(d, "offset", c.offset);
  c.capsule = d.vectors.contains("tail");
  c.tail = c.capsule ? Point(d, "tail", c.offset) : c.offset;
}

}  // namespace

void RegisterSpringComponents() {
  RegisterComponent<SpringBoneChain>(ReadChain);
  RegisterComponent<SpringBoneCollider>(ReadCollider);
}

}  // namespace engine::dynamics
