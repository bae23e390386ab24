// Position, rotation and scale of a scene object, local to its parent.
// World values are computed through the parent chain on each read.
// A transform has no lifecycle hooks of its own: the player loop leaves it out.
#pragma once

#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class Transform final : public Component {
  ENGINE_COMPONENT(Transform)

 public:
  Vec3 localPosition{0.0f};
  Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale{1.0f};

  Vec3 LocalEulerAngles() const { return EulerFromQuat(localRotation); }
  void SetLocalEulerAngles(const Vec3& degrees) { localRotation = QuatFromEuler(degrees); }

  Transform* Parent() const;
  // Re-parents the object (nullptr: to the root of its scene). With
  // `worldPositionStays`, the local values change so the world pose stays.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  Mat4 LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const;
  Vec3 Position() const;
  void SetPosition(const Vec3& world);
  Quat Rotation() const;
  void SetRotation(const Quat& world);
  Vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  Vec3 LossyScale() const;

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;
  Vec3 Forward() const { return Rotation() * kForward; }
  Vec3 Up() const { return Rotation() * kUp; }
  Vec3 Right() const { return Rotation() * kRight; }

  int ChildCount() const;
  Transform* GetChild(int index) const;
  // A descendant by a path of child names joined by "/" ("root/Hips/Spine");
  // inactive objects are found too. nullptr when any step is missing.
  Transform* Find(std::string_view path) const;
};

}  // namespace engine
