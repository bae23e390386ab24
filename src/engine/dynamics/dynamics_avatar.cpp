#include "engine/dynamics/dynamics_avatar.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/application.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace engine::dynamics {

struct DynamicsAvatar::Binding {
  struct RendererBones {
    Handle<SkinnedMeshRenderer> renderer;
    std::vector<Handle<Transform>> bones;
    Handle<Transform> rootBone;
  };
  struct MovedNode {
    Handle<Transform> node;
    Handle<Transform> parent;
    Vec3 localPosition{0.0f};
    Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale{1.0f};
  };
  Handle<GameObject> part;
  Handle<DynamicsAvatarParts> component;
  std::vector<RendererBones> renderers;
  std::vector<MovedNode> moved;
  SpringBoneSystem springs;
};

namespace {

using NodeMap = std::unordered_map<std::string, Transform*>;

// The base skeleton by name, first node depth first.
void MapSkeleton(Transform& t, const std::unordered_set<const Transform*>& foreign, NodeMap& map) {
  for (int i = 0; i < t.ChildCount(); ++i) {
    Transform* c = t.GetChild(i);
    if (c->gameObject()->GetComponent<DynamicsAvatarParts>() != nullptr || foreign.contains(c)) continue;
    map.try_emplace(c->gameObject()->Name(), c);
    MapSkeleton(*c, foreign, map);
  }
}

// The piece's own nodes: children of a skeleton-copy node whose names the base
// skeleton lacks, each with the base node it will hang from.
void FindOwnNodes(Transform& t, bool isSkeletonCopy, const NodeMap& map,
                  std::vector<std::pair<Transform*, Transform*>>& out) {
  for (int i = 0; i < t.ChildCount(); ++i) {
    Transform* c = t.GetChild(i);
    if (map.contains(c->gameObject()->Name())) {
      FindOwnNodes(*c, true, map, out);
    } else if (isSkeletonCopy) {
      out.emplace_back(c, map.at(t.gameObject()->Name()));
    } else {
      FindOwnNodes(*c, false, map, out);
    }
  }
}

// The topmost nodes of the base model (outside parts and nodes moved in for
// them) whose names spring.
void FindOwnSpringRoots(Transform& t, const std::unordered_set<const Transform*>& foreign, const std::string& prefix,
                        std::vector<Transform*>& out) {
  for (int i = 0; i < t.ChildCount(); ++i) {
    Transform* c = t.GetChild(i);
    if (c->gameObject()->GetComponent<DynamicsAvatarParts>() != nullptr || foreign.contains(c)) continue;
    if (IsSpringBoneName(c->gameObject()->Name(), prefix)) {
      out.push_back(c);
    } else {
      FindOwnSpringRoots(*c, foreign, prefix, out);
    }
  }
}

}  // namespace

void DynamicsAvatarParts::OnDestroy() {
  if (DynamicsAvatar* a = avatar_.Get()) a->DetachAvatarParts(gameObject());
}

DynamicsAvatar::DynamicsAvatar() { spring.bonePrefix = "spring_"; }
DynamicsAvatar::~DynamicsAvatar() = default;

DynamicsAvatar::Binding* DynamicsAvatar::Find(const GameObject* part) const {
  if (part == nullptr) return nullptr;
  for (const auto& b : parts_) {
    if (b->part.Get() == part) return b.get();
  }
  return nullptr;
}

bool DynamicsAvatar::IsAttached(const GameObject* part) const { return Find(part) != nullptr; }

int DynamicsAvatar::AttachedCount() const {
  return static_cast<int>(std::count_if(parts_.begin(), parts_.end(), [](const auto& b) { return b->part.Get() != nullptr; }));
}

const SpringBoneSystem* DynamicsAvatar::Springs(const GameObject* part) const {
  const Binding* b = Find(part);
  return b != nullptr ? &b->springs : nullptr;
}

bool DynamicsAvatar::AttachAvatarParts(GameObject* part) {
  Prune();
  if (part == nullptr || part->Destroyed()) {
    Log::Warning("DynamicsAvatar: no part to attach");
    return false;
  }
  auto* marker = part->GetComponent<DynamicsAvatarParts>();
  if (marker == nullptr) {
    Log::Warning("DynamicsAvatar: '" + part->Name() + "' has no DynamicsAvatarParts");
    return false;
  }
  if (part == gameObject() || marker->Avatar() != nullptr) {
    Log::Warning("DynamicsAvatar: '" + part->Name() + "' cannot be attached here");
    return false;
  }

  std::unordered_set<const Transform*> foreign;
  for (const auto& b : parts_) {
    for (const auto& m : b->moved) {
      if (Transform* t = m.node.Get()) foreign.insert(t);
    }
  }
  NodeMap skeleton;
  MapSkeleton(*transform(), foreign, skeleton);

  auto b = std::make_unique<Binding>();
  b->part = part;
  b->component = marker;
  for (SkinnedMeshRenderer* r : part->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
    b->renderers.push_back({r, r->bones, r->rootBone});
    for (Handle<Transform>& bone : r->bones) {
      if (Transform* t = bone.Get()) {
        if (auto it = skeleton.find(t->gameObject()->Name()); it != skeleton.end()) bone = it->second;
      }
    }
    if (Transform* root = r->rootBone.Get()) {
      if (auto it = skeleton.find(root->gameObject()->Name()); it != skeleton.end()) r->rootBone = it->second;
    }
  }

  std::vector<std::pair<Transform*, Transform*>> own;
  FindOwnNodes(*part->transform(), false, skeleton, own);
  std::vector<Transform*> roots;
  for (auto [node, target] : own) {
    b->moved.push_back({node, node->Parent(), node->localPosition, node->localRotation, node->localScale});
    node->SetParent(target, false);
    roots.push_back(node);
  }
  b->springs.Build(*transform(), roots, marker->spring);
  marker->avatar_ = this;
  parts_.push_back(std::move(b));
  return true;
}

void DynamicsAvatar::Undo(Binding& b) {
  b.springs.Reset();
  for (auto& r : b.renderers) {
    if (SkinnedMeshRenderer* renderer = r.renderer.Get()) {
      renderer->bones = r.bones;
      renderer->rootBone = r.rootBone;
    }
  }
  for (auto& m : b.moved) {
    Transform* node = m.node.Get();
    if (node == nullptr) continue;
    if (Transform* parent = m.parent.Get()) {
      node->SetParent(parent, false);
      node->localPosition = m.localPosition;
      node->localRotation = m.localRotation;
      node->localScale = m.localScale;
    } else {
      // Its part is gone: so is the node, once the frame ends.
      GameObject::Destroy(node->gameObject());
    }
  }
  if (DynamicsAvatarParts* c = b.component.Get()) c->avatar_.Reset();
}

void DynamicsAvatar::DetachAvatarParts(GameObject* part) {
  auto it = std::find_if(parts_.begin(), parts_.end(), [part](const auto& b) { return part != nullptr && b->part.Get() == part; });
  if (it == parts_.end()) return;
  std::unique_ptr<Binding> b = std::move(*it);
  parts_.erase(it);
  Undo(*b);
}

void DynamicsAvatar::Prune() {
  for (auto it = parts_.begin(); it != parts_.end();) {
    if ((*it)->part.Get() == nullptr) {
      std::unique_ptr<Binding> b = std::move(*it);
      it = parts_.erase(it);
      Undo(*b);
    } else {
      ++it;
    }
  }
}

void DynamicsAvatar::BuildOwnSprings() {
  own_springs_.Reset();
  std::unordered_set<const Transform*> foreign;
  for (const auto& b : parts_) {
    for (const auto& m : b->moved) {
      if (Transform* t = m.node.Get()) foreign.insert(t);
    }
  }
  std::vector<Transform*> roots;
  FindOwnSpringRoots(*transform(), foreign, spring.bonePrefix, roots);
  own_springs_.Build(*transform(), roots, spring);
}

void DynamicsAvatar::Awake() { BuildOwnSprings(); }

void DynamicsAvatar::LateUpdate() {
  Prune();
  const float dt = Application::DeltaTime();
  own_springs_.Advance(dt);
  for (const auto& b : parts_) b->springs.Advance(dt);
}

void DynamicsAvatar::OnDestroy() {
  own_springs_.Reset();
  auto parts = std::move(parts_);
  parts_.clear();
  for (auto& b : parts) Undo(*b);
}

}  // namespace engine::dynamics
