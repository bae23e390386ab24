// Spring settings that content carries: the "SpringBoneChain" and
// "SpringBoneCollider" components of a template (a model made from a VRM
// file has them on its spring joints and on the bones its hair must stay
// out of).
//
// A SpringBoneChain on a spring joint gives that joint, and the spring
// joints below it down to the next one with a chain of its own, their
// stiffness, damping, gravity and hit radius, and the colliders their tails
// stay out of; joints without one take the settings of their spring bone
// system (spring_bone.h). A SpringBoneCollider is a sphere (or a capsule)
// fixed to its node. Template keys:
//   SpringBoneChain     numbers "stiffness" (m/s), "damping" (0..1), "hitRadius" (m);
//                       vectors "gravity" (xyz, m/s, world space);
//                       nodes "colliders" (every SpringBoneCollider on those nodes)
//   SpringBoneCollider  numbers "radius" (m); vectors "offset" (xyz, the node's space);
//                       vectors "tail" (xyz): present, the collider is a capsule from
//                       offset to tail
// A missing key keeps the default below; a value out of range is clamped
// (negative or non-finite lengths to 0, damping to 0..1, a non-finite vector
// to the default). Main thread.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine::dynamics {

class SpringBoneChain final : public Component {
  ENGINE_COMPONENT(SpringBoneChain)

 public:
  float stiffness = 1.0f;
  float damping = 0.4f;
  Vec3 gravity{0.0f, -0.15f, 0.0f};
  float hitRadius = 0.0f;
  std::vector<Handle<Transform>> colliders;
};

class SpringBoneCollider final : public Component {
  ENGINE_COMPONENT(SpringBoneCollider)

 public:
  float radius = 0.0f;
  Vec3 offset{0.0f};
  bool capsule = false;
  Vec3 tail{0.0f};
};

// Registers both types with the component registry (component_registry.h).
void RegisterSpringComponents();

}  // namespace engine::dynamics
