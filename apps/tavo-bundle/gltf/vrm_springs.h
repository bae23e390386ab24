// A VRM model's spring bones (VRM 0.x "secondaryAnimation" bone groups, VRM
// 1.0 "VRMC_springBone" springs) as the joints the avatar's dynamics swing:
// the base model's own nodes whose names start with "spring_"
// (engine/dynamics/dynamics_avatar.h), with their chains' settings and
// colliders (engine/dynamics/spring_chain.h).
//
// A VRM 0.x group names the roots of its chains (every node below a root
// springs, with the group's settings; a node in two groups keeps the first);
// a VRM 1.0 spring lists its joints, each with settings of its own. The
// settings map onto the module's: stiffness -> stiffness, dragForce ->
// damping, gravityDir * gravityPower -> gravity, hitRadius -> hitRadius.
// Colliders are spheres (VRM 0.x) or spheres and capsules (VRM 1.0); a chain
// uses its collider groups' colliders, given to the module by node: a chain
// then also meets the other colliders on those nodes. VRM 0.x vectors are in
// the exporter's space (z reversed against glTF's). Left out: VRM 1.0's
// chain centres (the module simulates in the model's space) and planes and
// inside colliders of the extended-collider extension.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/math.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// Prefix of the base model's spring-bone joints.
inline constexpr const char* kSpringJointPrefix = "spring_";

// One collider in the engine's space: a sphere at `offset`, or a capsule
// from `offset` to `tail`, in the space of glTF node `node`.
struct SpringCollider {
  int node = -1;
  float radius = 0.0f;
  engine::Vec3 offset{0.0f};
  bool capsule = false;
  engine::Vec3 tail{0.0f};
};

// The settings a joint springs with (module units: metres per second,
// gravity a world-space vector in the engine's space).
struct SpringChainSettings {
  float stiffness = 1.0f;
  float damping = 0.4f;
  engine::Vec3 gravity{0.0f};
  float hitRadius = 0.0f;
  // Indices into SpringImport::colliders, ascending.
  std::vector<int> colliders;

  bool operator==(const SpringChainSettings&) const = default;
};

struct SpringImport {
  // Node indices of the joints.
  std::set<int> joints;
  // Each joint's settings.
  std::map<int, SpringChainSettings> settings;
  std::vector<SpringCollider> colliders;
  // VRM 0.x bone groups or VRM 1.0 springs read.
  int chains = 0;

  // The joints whose settings differ from their parent's (or whose parent is
  // no joint): where a chain's settings go.
  std::vector<int> ChainStarts(const tinygltf::Model& model) const;
};

SpringImport VrmSpringJoints(const tinygltf::Model& model);

}  // namespace content::gltf
