// Spring bones: chains of bones that trail behind their parents and sag
// under gravity (hair strands, ribbons).
//
// Each joint has a tail point (its first child, or, for the last bone of a
// chain, a point continuing the bone by its own length) that is simulated as
// a particle kept at the bone's length from the joint; the joint then turns
// so its rest direction points at the particle. Per fixed step dt, in the
// space of the model's root transform:
//
//   next = tail + (tail - previousTail) * (1 - damping)     inertia
//              + restDirection * stiffness * dt               pull back to rest
//              + gravity * dt                                 sag
//   next = head + normalize(next - head) * length             keep the length
//
// A joint under a SpringBoneChain (spring_chain.h) takes that chain's
// stiffness, damping and gravity, and its tail is then pushed out of the
// chain's colliders (a sphere or capsule grown by the chain's hit radius)
// and put back at the bone's length. The tail stays on a sphere of the bone's
// length around the joint whatever the settings, so the motion cannot blow
// up; a step that would leave a
// non-finite or degenerate tail puts the joint back at rest instead.
// Simulating in model space means that moving or turning the whole model
// gives the hair no swing (teleports, such as an avatar parked out of view
// while it loads, are harmless); animation of the skeleton and head turns do.
// Main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine::dynamics {

// What a part's spring bones do. docs/DYNAMICS.md lists the defaults and
// how each value feels.
struct SpringBoneSettings {
  // Pull of the tail back toward the rest direction, in metres per second.
  float stiffness = 1.0f;
  // Share of the last step's movement that is lost each step, 0..1.
  float damping = 0.4f;
  // World-space pull on the tails, in metres per second (added each step
  // like the stiffness term).
  Vec3 gravity{0.0f, -0.15f, 0.0f};
  // Bones whose name starts with this (letter case ignored) spring; an empty
  // prefix turns the piece's springs off.
  std::string bonePrefix = "hair";
  // Fixed simulation step in seconds and the most steps taken in one frame
  // (a longer frame drops the remainder rather than taking more steps).
  float stepSeconds = 1.0f / 60.0f;
  int maxStepsPerFrame = 4;
};

// One simulated bone.
struct SpringJoint {
  Handle<Transform> bone;
  // The pose the joint returns to and the direction of its tail in the
  // bone's local space (unit length), and the tail's distance.
  Quat restLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 boneAxis{0.0f, 1.0f, 0.0f};
  float localLength = 0.0f;
  // Tail particle, now and one step earlier, in model space.
  Vec3 tail{0.0f};
  Vec3 previousTail{0.0f};
  // The chain whose settings it takes (SpringBoneSystem::Chains()), -1 for
  // the system's own settings.
  int chain = -1;
};

// A chain's settings as a system simulates them (spring_chain.h).
struct SpringChainSettings {
  float stiffness = 1.0f;
  float damping = 0.4f;
  Vec3 gravity{0.0f, -0.15f, 0.0f};
  float hitRadius = 0.0f;
  // Indices into SpringBoneSystem::Colliders().
  std::vector<int> colliders;
};

// A collider as a system reads it: a sphere at `offset`, or a capsule from
// `offset` to `tail`, in the space of `node`.
struct SpringColliderShape {
  Handle<Transform> node;
  float radius = 0.0f;
  Vec3 offset{0.0f};
  bool capsule = false;
  Vec3 tail{0.0f};
};

// The springs of one set of bones under one model root.
class SpringBoneSystem {
 public:
  // Collects, parent first, every bone at or below each of `roots` whose
  // name starts with the settings' prefix and that has a tail, and puts each
  // at rest. Each takes the SpringBoneChain found first on it or on its
  // ancestors of spring names, if any. Bones already collected are replaced.
  void Build(Transform& modelRoot, const std::vector<Transform*>& roots, const SpringBoneSettings& settings);
  // Puts every joint back to its rest rotation and its tail at rest.
  void Reset();
  // Advances the simulation by `deltaSeconds` of frame time in fixed steps.
  void Advance(float deltaSeconds);

  const std::vector<SpringJoint>& Joints() const { return joints_; }
  const SpringBoneSettings& Settings() const { return settings_; }
  // The chains the joints read (clamped as the simulation uses them), and
  // their colliders.
  const std::vector<SpringChainSettings>& Chains() const { return chains_; }
  const std::vector<SpringColliderShape>& Colliders() const { return colliders_; }

 private:
  // A collider placed in model space for one frame's steps.
  struct Collider {
    bool live = false;
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    float radius = 0.0f;
  };
  int ChainOf(Transform& bone, std::vector<const void*>& seenChains, std::vector<const void*>& seenColliders);
  void Step(float dt, const Vec3& gravityModel, const std::vector<Vec3>& chainGravity,
            const std::vector<Collider>& colliders);

  Handle<Transform> root_;
  SpringBoneSettings settings_;
  std::vector<SpringJoint> joints_;
  std::vector<SpringChainSettings> chains_;
  std::vector<SpringColliderShape> colliders_;
  // Scratch of Advance, kept to spare an allocation a frame.
  std::vector<Vec3> chain_gravity_;
  std::vector<Collider> placed_colliders_;
  float accumulator_ = 0.0f;
};

// True when `name` starts with `prefix`, letter case ignored (never for an
// empty prefix): the names that spring.
bool IsSpringBoneName(std::string_view name, std::string_view prefix);

// The matrix from `t`'s local space to the space of its ancestor `root`,
// from the local values only (no world-space precision loss far from the
// origin). Identity when `t` is `root`; `t` must lie below `root`.
Mat4 ModelMatrix(const Transform& t, const Transform& root);

}  // namespace engine::dynamics
