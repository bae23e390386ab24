// A VRM model's spring bones (VRM 0.x "secondaryAnimation" bone groups, VRM
// 1.0 "VRMC_springBone" springs) as the joints the avatar's dynamics swing:
// the base model's own nodes whose names start with "spring_"
// (engine/dynamics/dynamics_avatar.h).
//
// A VRM 0.x group names the roots of its chains (every node below a root
// springs); a VRM 1.0 spring lists its joints. The module simulates every
// joint with one set of settings, so the groups' stiffness, drag and gravity
// and the colliders are not carried over (SpringImport counts them for the
// pack's warning).
#pragma once

#include <set>
#include <string>

#include "gltf/tinygltf.h"

namespace content::gltf {

// Prefix of the base model's spring-bone joints.
inline constexpr const char* kSpringJointPrefix = "spring_";

struct SpringImport {
  // Node indices of the joints.
  std::set<int> joints;
  // VRM 0.x bone groups or VRM 1.0 springs, and collider entries, read.
  int chains = 0;
  int colliders = 0;
};

SpringImport VrmSpringJoints(const tinygltf::Model& model);

}  // namespace content::gltf
