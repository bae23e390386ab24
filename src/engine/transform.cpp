#include "engine/transform.h"

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/game_object.h"
#include "scene_internal.h"

namespace engine {

Transform* Transform::Parent() const {
  GameObject* p = gameObject()->Parent();
  return p != nullptr ? p->transform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  GameObject* self = gameObject();
  if (self->Destroyed()) return;
  if (parent != nullptr && parent->Destroyed()) return;
  // Refuse cycles: the new parent may not be this object or below it.
  for (Transform* t = parent; t != nullptr; t = t->Parent()) {
    if (t == this) return;
  }
  if (parent == Parent()) return;
  const Vec3 world_pos = Position();
  const Quat world_rot = Rotation();
  const Vec3 world_scale = LossyScale();
  Scene* scene = self->scene();
  auto owned = self->DetachFromOwner();
  if (!owned) return;
  if (parent != nullptr) {
    self->parent_ = parent->gameObject();
    parent->gameObject()->children_.push_back(std::move(owned));
  } else {
    self->scene_ = scene != nullptr ? scene : SceneManager::ActiveScene();
    SceneManagerAccess::Roots(*self->scene_).push_back(std::move(owned));
  }
  if (worldPositionStays) {
    SetPosition(world_pos);
    SetRotation(world_rot);
    const Vec3 parent_scale = parent != nullptr ? parent->LossyScale() : Vec3(1.0f);
    localScale = world_scale / glm::max(glm::abs(parent_scale), Vec3(1e-12f)) * glm::sign(parent_scale);
  }
  self->RefreshActive();
}

Mat4 Transform::LocalToWorldMatrix() const {
  Mat4 m = TRS(localPosition, localRotation, localScale);
  for (Transform* p = Parent(); p != nullptr; p = p->Parent()) {
    m = TRS(p->localPosition, p->localRotation, p->localScale) * m;
  }
  return m;
}

Mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vec3 Transform::Position() const {
  Transform* p = Parent();
  if (p == nullptr) return localPosition;
  return Vec3(p->LocalToWorldMatrix() * Vec4(localPosition, 1.0f));
}

void Transform::SetPosition(const Vec3& world) {
  Transform* p = Parent();
  localPosition = p == nullptr ? world : Vec3(p->WorldToLocalMatrix() * Vec4(world, 1.0f));
}

Quat Transform::Rotation() const {
  Quat q = localRotation;
  for (Transform* p = Parent(); p != nullptr; p = p->Parent()) q = p->localRotation * q;
  return q;
}

void Transform::SetRotation(const Quat& world) {
  Transform* p = Parent();
  localRotation = p == nullptr ? world : glm::normalize(glm::inverse(p->Rotation()) * world);
}

Vec3 Transform::LossyScale() const {
  Vec3 s = localScale;
  for (Transform* p = Parent(); p != nullptr; p = p->Parent()) s *= p->localScale;
  return s;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  return Vec3(LocalToWorldMatrix() * Vec4(local, 1.0f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  return Vec3(WorldToLocalMatrix() * Vec4(world, 1.0f));
}

Vec3 Transform::TransformDirection(const Vec3& local) const { return Rotation() * local; }

int Transform::ChildCount() const { return static_cast<int>(gameObject()->Children().size()); }

Transform* Transform::GetChild(int index) const {
  const auto& children = gameObject()->Children();
  if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
  return children[static_cast<size_t>(index)]->transform();
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step.empty()) continue;
    Transform* next = nullptr;
    for (const auto& child : current->gameObject()->Children()) {
      if (!child->Destroyed() && child->Name() == step) {
        next = child->transform();
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

}  // namespace engine
