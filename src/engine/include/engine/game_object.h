// Scene objects: a name, an active flag, a transform and components, and
// the child objects they own.
//
// Ownership: a scene owns its root objects; every object owns its children and
// its components. Destroy() takes effect at the end of the frame,
// DestroyImmediate() at once; either way every handle reads as empty at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
 public:
  // Creates an object at the root of the active scene.
  static GameObject* Create(std::string name);
  // Creates an object as a child of `parent` (local values as given: identity).
  static GameObject* Create(std::string name, Transform* parent);

  ~GameObject() override;

  Transform* transform() const { return transform_; }
  Scene* scene() const;
  GameObject* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }

  bool ActiveSelf() const { return active_self_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->Destroyed()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (child->Destroyed()) continue;
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Searches every loaded scene, depth first in scene order, for an active
  // object with this name. A name with "/" is a path from a root object.
  static GameObject* Find(std::string_view name);

  // Marks the object to survive scene loads (only root objects move; a child
  // is detached to the root first).
  static void DontDestroyOnLoad(GameObject* object);

  static void Destroy(Object* object);
  static void DestroyImmediate(Object* object);

 private:
  friend class Transform;
  friend class Scene;
  friend class SceneManagerAccess;
  friend class PlayerLoopAccess;
  explicit GameObject(std::string name);

  void Attach(std::unique_ptr<Component> component);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (const auto& c : components_) {
      if (c->Destroyed()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (const auto& child : children_) {
      if (!child->Destroyed()) child->CollectInChildren<T>(out, includeInactive);
    }
  }
  // Delivers Awake / OnEnable / OnDisable after a change of the active state.
  void RefreshActive();
  void DestroyNow();
  void DestroyTreeMembers();
  std::unique_ptr<GameObject> DetachFromOwner();

  std::string tag_;
  bool active_self_ = true;
  Transform* transform_ = nullptr;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;  // the owning scene of a root object
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

// Component lookups across every loaded scene (active objects, enabled or not).
template <class T>
T* FindObjectOfType();
template <class T>
std::vector<T*> FindObjectsOfType();

}  // namespace engine

#include "engine/scene.h"

namespace engine {
template <class T>
T* FindObjectOfType() {
  for (Scene* s : SceneManager::LoadedScenes()) {
    for (const auto& root : s->Roots()) {
      if (root->Destroyed()) continue;
      if (auto* t = root->GetComponentInChildren<T>(false)) return t;
    }
  }
  return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType() {
  std::vector<T*> out;
  for (Scene* s : SceneManager::LoadedScenes()) {
    for (const auto& root : s->Roots()) {
      if (root->Destroyed()) continue;
      for (T* t : root->GetComponentsInChildren<T>(false)) out.push_back(t);
    }
  }
  return out;
}
}  // namespace engine
