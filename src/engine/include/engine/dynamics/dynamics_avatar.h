// The dynamics "avatar" and "avatar parts" components: parts (hair, clothes,
// glasses) put on a base model share its skeleton, and hair bones swing.
//
// A part is an object built with its own copy of (some of) the base
// skeleton: the nodes that carry the names of base skeleton nodes. Attaching
// it to the base model's DynamicsAvatar
//   - binds each of its skinned mesh renderers (inactive ones included) to
//     the base skeleton: every bone, and the root bone, is replaced by the
//     base node of the same name (the first one, depth first);
//   - moves the piece's own nodes (those hanging from a skeleton-copy node,
//     such as hair bones or a rigid mesh under the head) under the base node
//     of their parent's name, keeping their local pose, so they follow the
//     base skeleton;
//   - builds the piece's spring bones among those own nodes (spring_bone.h).
// The base model's own spring bones (a model that comes with its hair and
// clothes, such as one made from a VRM file) are its nodes outside the parts
// whose names start with `spring.bonePrefix` ("spring_", the names the
// content tool gives a VRM model's spring joints); they are collected when
// the component wakes. Joints under a SpringBoneChain spring with its
// settings and colliders (spring_chain.h), the others with `spring`.
// Detaching undoes all of it: the renderers get their own bones back and the
// moved nodes go back to their parents with their rest pose. A part that is
// destroyed while attached detaches itself; its moved nodes, whose parents
// are gone, are destroyed at the end of the frame.
//
// The base skeleton is every node below the DynamicsAvatar's object except
// the subtrees of objects carrying a DynamicsAvatarParts and the nodes moved
// in for other parts. The springs advance in LateUpdate, after animation.
// Main thread. docs/DYNAMICS.md describes the settings.
#pragma once

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/dynamics/spring_bone.h"
#include "engine/object.h"

namespace engine::dynamics {

class DynamicsAvatar;

// Marks an object as a part and carries its spring settings. It must be on
// the piece's root object before the piece is attached.
class DynamicsAvatarParts final : public Component {
  ENGINE_COMPONENT(DynamicsAvatarParts)

 public:
  SpringBoneSettings spring;

  // The avatar it is attached to, or nullptr.
  DynamicsAvatar* Avatar() const { return avatar_.Get(); }

  void OnDestroy() override;

 private:
  friend class DynamicsAvatar;
  Handle<DynamicsAvatar> avatar_;
};

class DynamicsAvatar final : public Component {
  ENGINE_COMPONENT(DynamicsAvatar)

 public:
  DynamicsAvatar();
  ~DynamicsAvatar() override;

  // Settings of the base model's own spring bones (prefix "spring_").
  SpringBoneSettings spring;
  // Collects the base model's own spring joints with `spring` (done when
  // the component wakes; again after `spring` changes).
  void BuildOwnSprings();
  const SpringBoneSystem& OwnSprings() const { return own_springs_; }

  // Attaches a part (above). False, with a warning, when the piece is absent
  // or destroyed, carries no DynamicsAvatarParts, is this avatar's own
  // object, or is attached to an avatar already (this one included).
  bool AttachAvatarParts(GameObject* part);
  // Detaches a part attached here; anything else is ignored.
  void DetachAvatarParts(GameObject* part);
  bool IsAttached(const GameObject* part) const;
  // Parts attached and still alive.
  int AttachedCount() const;
  // The spring bones of an attached part (nullptr when not attached).
  const SpringBoneSystem* Springs(const GameObject* part) const;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct Binding;
  Binding* Find(const GameObject* part) const;
  void Undo(Binding& b);
  // Forgets parts destroyed without a detach (never awoken, so no OnDestroy).
  void Prune();

  std::vector<std::unique_ptr<Binding>> parts_;
  SpringBoneSystem own_springs_;
};

}  // namespace engine::dynamics
