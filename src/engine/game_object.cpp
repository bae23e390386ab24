#include "engine/game_object.h"

#include <algorithm>
#include <string>

#include "engine/check.h"
#include "engine/log.h"
#include "guarded.h"
#include "scene_internal.h"
#include "update_list.h"

namespace engine {
namespace {

std::vector<std::unique_ptr<Object>>& Graveyard() {
  static std::vector<std::unique_ptr<Object>> g;
  return g;
}

}  // namespace

void KeepUntilEndOfFrame(std::unique_ptr<Object> object) { Graveyard().push_back(std::move(object)); }

void FreeDestroyed() {
  // Freeing may destroy further objects (owners of owners); loop until empty.
  while (!Graveyard().empty()) {
    auto batch = std::move(Graveyard());
    Graveyard().clear();
    batch.clear();
  }
}

GameObject::GameObject(std::string name) : Object(std::move(name)) {
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->game_object_ = this;
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
  Scene* scene = SceneManager::ActiveScene();
  auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
  GameObject* raw = owned.get();
  raw->scene_ = scene;
  SceneManagerAccess::Roots(*scene).push_back(std::move(owned));
  UpdateList::Changed();
  return raw;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  if (parent == nullptr) return Create(std::move(name));
  auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
  GameObject* raw = owned.get();
  GameObject* p = parent->gameObject();
  raw->parent_ = p;
  p->children_.push_back(std::move(owned));
  UpdateList::Changed();
  return raw;
}

Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->parent_ != nullptr) g = g->parent_;
  return g->scene_;
}

bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* g = this; g != nullptr; g = g->parent_) {
    if (!g->active_self_ || g->Destroyed()) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (Destroyed() || active_self_ == active) return;
  active_self_ = active;
  UpdateList::Changed();
  RefreshActive();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->game_object_ = this;
  components_.push_back(std::move(component));
  UpdateList::Changed();
  if (ActiveInHierarchy()) {
    c->awoken_ = true;
    Guarded(c, "Awake", [&] { c->Awake(); });
    if (!c->Destroyed() && c->IsActiveAndEnabled() && !c->live_enabled_) {
      c->live_enabled_ = true;
      Guarded(c, "OnEnable", [&] { c->OnEnable(); });
    }
  }
}

void GameObject::RefreshActive() {
  const bool active = ActiveInHierarchy();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->Destroyed()) continue;
    if (active && !c->awoken_) {
      c->awoken_ = true;
      Guarded(c, "Awake", [&] { c->Awake(); });
    }
    const bool should = active && c->enabled_ && c->awoken_ && !c->Destroyed();
    if (should && !c->live_enabled_) {
      c->live_enabled_ = true;
      Guarded(c, "OnEnable", [&] { c->OnEnable(); });
    } else if (!should && c->live_enabled_) {
      c->live_enabled_ = false;
      Guarded(c, "OnDisable", [&] { c->OnDisable(); });
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    GameObject* child = children_[i].get();
    if (!child->Destroyed() && child->active_self_) child->RefreshActive();
  }
}

// Every move of an object (re-parenting, keep-across-loads, destruction) takes
// it out of its list here first, which marks the update order as changed.
std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
  std::vector<std::unique_ptr<GameObject>>* list = nullptr;
  if (parent_ != nullptr) {
    list = &parent_->children_;
  } else if (scene_ != nullptr) {
    list = &SceneManagerAccess::Roots(*scene_);
  }
  if (list == nullptr) return nullptr;
  auto it = std::find_if(list->begin(), list->end(),
                         [this](const std::unique_ptr<GameObject>& p) { return p.get() == this; });
  if (it == list->end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  list->erase(it);
  UpdateList::Changed();
  parent_ = nullptr;
  scene_ = nullptr;
  return owned;
}

void GameObject::DestroyNow() {
  if (Destroyed()) return;
  UpdateList::Changed();
  DestroyTreeMembers();
  if (auto owned = DetachFromOwner()) KeepUntilEndOfFrame(std::move(owned));
}

// OnDisable for this object's components, then the children's whole trees,
// then OnDestroy here: children are gone before their parent.
void GameObject::DestroyTreeMembers() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->Destroyed() && c->live_enabled_) {
      c->live_enabled_ = false;
      Guarded(c, "OnDisable", [&] { c->OnDisable(); });
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    if (!children_[i]->Destroyed()) children_[i]->DestroyTreeMembers();
  }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->Destroyed()) continue;
    if (c->awoken_) Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
    c->MarkDestroyed();
  }
  MarkDestroyed();
}

GameObject* GameObject::Find(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    const size_t slash = name.find('/');
    const std::string_view root_name = name.substr(0, slash);
    const std::string_view rest = name.substr(slash + 1);
    for (Scene* s : SceneManager::LoadedScenes()) {
      for (const auto& root : s->Roots()) {
        if (root->Destroyed() || root->Name() != root_name || !root->ActiveInHierarchy()) continue;
        Transform* t = root->transform()->Find(rest);
        if (t != nullptr && t->gameObject()->ActiveInHierarchy()) return t->gameObject();
      }
    }
    return nullptr;
  }
  struct Walk {
    static GameObject* Search(GameObject* g, std::string_view n) {
      if (g->Destroyed() || !g->active_self_) return nullptr;
      if (g->Name() == n) return g;
      for (size_t i = 0; i < g->children_.size(); ++i) {
        if (GameObject* hit = Search(g->children_[i].get(), n)) return hit;
      }
      return nullptr;
    }
  };
  for (Scene* s : SceneManager::LoadedScenes()) {
    for (size_t i = 0; i < s->Roots().size(); ++i) {
      if (GameObject* hit = Walk::Search(s->Roots()[i].get(), name)) return hit;
    }
  }
  return nullptr;
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr || object->Destroyed()) return;
  Scene* keep = SceneManager::DontDestroyScene();
  if (object->parent_ == nullptr && object->scene_ == keep) return;
  auto owned = object->DetachFromOwner();
  if (!owned) return;
  object->scene_ = keep;
  SceneManagerAccess::Roots(*keep).push_back(std::move(owned));
}

void GameObject::DestroyImmediate(Object* object) {
  if (object == nullptr || object->Destroyed()) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    go->DestroyNow();
    return;
  }
  if (auto* c = dynamic_cast<Component*>(object)) {
    TAVO_CHECK(dynamic_cast<Transform*>(c) == nullptr, "a Transform cannot be destroyed on its own");
    if (c->live_enabled_) {
      c->live_enabled_ = false;
      Guarded(c, "OnDisable", [&] { c->OnDisable(); });
    }
    if (c->awoken_) Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
    c->MarkDestroyed();
    UpdateList::Changed();
    GameObject* owner = c->game_object_;
    auto& list = owner->components_;
    auto it = std::find_if(list.begin(), list.end(),
                           [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    if (it != list.end()) {
      KeepUntilEndOfFrame(std::move(*it));
      list.erase(it);
    }
    return;
  }
  object->Invalidate();
}

}  // namespace engine
