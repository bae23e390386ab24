#include "engine/dynamics/spring_bone.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "engine/dynamics/spring_chain.h"
#include "engine/game_object.h"

namespace engine::dynamics {

bool IsSpringBoneName(std::string_view name, std::string_view prefix) {
  if (prefix.empty() || name.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The shortest rotation taking unit vector `from` to unit vector `to`.
Quat FromTo(const Vec3& from, const Vec3& to) {
  const float d = glm::dot(from, to);
  if (d > 0.999999f) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(kRight, from);
    if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(kUp, from);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const Vec3 c = glm::cross(from, to);
  return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

// The rotation of `t` relative to `root` (local rotations only).
Quat ModelRotation(const Transform& t, const Transform& root) {
  Quat q(1.0f, 0.0f, 0.0f, 0.0f);
  for (const Transform* p = &t; p != nullptr && p != &root; p = p->Parent()) q = p->localRotation * q;
  return glm::normalize(q);
}

// The tail of a bone in its own local space: its first child, or the bone
// continued by its own offset from the parent. Zero when it has neither.
Vec3 LocalTail(const Transform& bone) {
  if (bone.ChildCount() > 0) return bone.GetChild(0)->localPosition;
  return glm::inverse(bone.localRotation) * bone.localPosition;
}

void Collect(Transform& t, const std::string& prefix, std::vector<Transform*>& out) {
  if (IsSpringBoneName(t.gameObject()->Name(), prefix)) out.push_back(&t);
  for (int i = 0; i < t.ChildCount(); ++i) Collect(*t.GetChild(i), prefix, out);
}

// Model-space head, rest direction and length of a joint whose local
// rotation is `localRotation`.
struct JointFrame {
  Vec3 head{0.0f};
  Quat parentRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 restDirection{0.0f, 1.0f, 0.0f};
  float length = 0.0f;
};

bool Frame(const SpringJoint& j, const Transform& root, JointFrame& f) {
  Transform* bone = j.bone.Get();
  Transform* parent = bone != nullptr ? bone->Parent() : nullptr;
  if (parent == nullptr) return false;
  const Mat4 parentModel = ModelMatrix(*parent, root);
  f.head = Vec3(parentModel * Vec4(bone->localPosition, 1.0f));
  f.parentRotation = ModelRotation(*parent, root);
  const Vec3 tailOffset = glm::mat3(parentModel) * (j.restLocalRotation * (bone->localScale * (j.boneAxis * j.localLength)));
  f.length = glm::length(tailOffset);
  if (!(f.length > 1e-6f) || !Finite(tailOffset)) return false;
  f.restDirection = tailOffset / f.length;
  return Finite(f.head);
}

// The point of segment a..b nearest to p.
Vec3 NearestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
  const Vec3 ab = b - a;
  const float lengthSquared = glm::dot(ab, ab);
  if (!(lengthSquared > 1e-12f)) return a;
  return a + ab * std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
}

}  // namespace

Mat4 ModelMatrix(const Transform& t, const Transform& root) {
  Mat4 m(1.0f);
  for (const Transform* p = &t; p != nullptr && p != &root; p = p->Parent()) {
    m = TRS(p->localPosition, p->localRotation, p->localScale) * m;
  }
  return m;
}

void SpringBoneSystem::Build(Transform& modelRoot, const std::vector<Transform*>& roots,
                             const SpringBoneSettings& settings) {
  root_ = &modelRoot;
  settings_ = settings;
  settings_.damping = std::clamp(std::isfinite(settings_.damping) ? settings_.damping : 0.0f, 0.0f, 1.0f);
  if (!std::isfinite(settings_.stiffness) || settings_.stiffness < 0.0f) settings_.stiffness = 0.0f;
  if (!Finite(settings_.gravity)) settings_.gravity = Vec3(0.0f);
  if (!(settings_.stepSeconds > 0.0f)) settings_.stepSeconds = 1.0f / 60.0f;
  settings_.maxStepsPerFrame = std::max(1, settings_.maxStepsPerFrame);
  joints_.clear();
  chains_.clear();
  colliders_.clear();
  accumulator_ = 0.0f;
  std::vector<const void*> seenChains, seenColliders;
  std::vector<Transform*> bones;
  for (Transform* r : roots) {
    if (r != nullptr && !r->Destroyed()) Collect(*r, settings_.bonePrefix, bones);
  }
  for (Transform* b : bones) {
    const Vec3 tail = LocalTail(*b);
    const float len = glm::length(tail);
    if (!(len > 1e-6f) || !Finite(tail)) continue;
    SpringJoint j;
    j.bone = b;
    j.restLocalRotation = b->localRotation;
    j.boneAxis = tail / len;
    j.localLength = len;
    j.chain = ChainOf(*b, seenChains, seenColliders);
    joints_.push_back(j);
  }
  Reset();
}

int SpringBoneSystem::ChainOf(Transform& bone, std::vector<const void*>& seenChains,
                              std::vector<const void*>& seenColliders) {
  const SpringBoneChain* chain = nullptr;
  for (Transform* t = &bone;
       t != nullptr && t != root_.Get() && IsSpringBoneName(t->gameObject()->Name(), settings_.bonePrefix);
       t = t->Parent()) {
    if ((chain = t->gameObject()->GetComponent<SpringBoneChain>()) != nullptr) break;
  }
  if (chain == nullptr) return -1;
  if (const auto seen = std::find(seenChains.begin(), seenChains.end(), chain); seen != seenChains.end()) {
    return static_cast<int>(seen - seenChains.begin());
  }
  SpringChainSettings c;
  c.stiffness = std::isfinite(chain->stiffness) ? std::max(0.0f, chain->stiffness) : 0.0f;
  c.damping = std::clamp(std::isfinite(chain->damping) ? chain->damping : 0.0f, 0.0f, 1.0f);
  c.gravity = Finite(chain->gravity) ? chain->gravity : Vec3(0.0f);
  c.hitRadius = std::isfinite(chain->hitRadius) ? std::max(0.0f, chain->hitRadius) : 0.0f;
  for (const Handle<Transform>& node : chain->colliders) {
    Transform* t = node.Get();
    if (t == nullptr) continue;
    for (const auto& component : t->gameObject()->Components()) {
      const auto* shape = dynamic_cast<const SpringBoneCollider*>(component.get());
      if (shape == nullptr || shape->Destroyed()) continue;
      const auto seen = std::find(seenColliders.begin(), seenColliders.end(), shape);
      const int index = static_cast<int>(seen - seenColliders.begin());
      if (seen == seenColliders.end()) {
        seenColliders.push_back(shape);
        SpringColliderShape s;
        s.node = t;
        s.radius = std::isfinite(shape->radius) ? std::max(0.0f, shape->radius) : 0.0f;
        s.offset = Finite(shape->offset) ? shape->offset : Vec3(0.0f);
        s.capsule = shape->capsule && Finite(shape->tail);
        s.tail = s.capsule ? shape->tail : s.offset;
        colliders_.push_back(s);
      }
      if (std::find(c.colliders.begin(), c.colliders.end(), index) == c.colliders.end()) c.colliders.push_back(index);
    }
  }
  seenChains.push_back(chain);
  chains_.push_back(std::move(c));
  return static_cast<int>(chains_.size()) - 1;
}

void SpringBoneSystem::Reset() {
  Transform* root = root_.Get();
  accumulator_ = 0.0f;
  // Parent first: each joint's rest pose is in place before its children read it.
  for (SpringJoint& j : joints_) {
    Transform* bone = j.bone.Get();
    if (bone == nullptr) continue;
    bone->localRotation = j.restLocalRotation;
    JointFrame f;
    if (root != nullptr && Frame(j, *root, f)) {
      j.tail = j.previousTail = f.head + f.restDirection * f.length;
    }
  }
}

void SpringBoneSystem::Advance(float deltaSeconds) {
  Transform* root = root_.Get();
  if (root == nullptr || joints_.empty() || !std::isfinite(deltaSeconds) || deltaSeconds <= 0.0f) return;
  const Quat toModel = glm::inverse(root->Rotation());
  const Vec3 gravityModel = toModel * settings_.gravity;
  std::vector<Vec3>& chainGravity = chain_gravity_;
  chainGravity.resize(chains_.size());
  for (size_t i = 0; i < chains_.size(); ++i) chainGravity[i] = toModel * chains_[i].gravity;
  std::vector<Collider>& colliders = placed_colliders_;
  colliders.resize(colliders_.size());
  accumulator_ += deltaSeconds;
  int steps = 0;
  while (accumulator_ >= settings_.stepSeconds && steps < settings_.maxStepsPerFrame) {
    // The colliders where the skeleton holds them now (they move with it
    // between frames, not between the steps of one frame).
    if (steps == 0) {
      for (size_t i = 0; i < colliders_.size(); ++i) {
        const SpringColliderShape& s = colliders_[i];
        Transform* node = s.node.Get();
        Collider& c = colliders[i];
        c.live = node != nullptr && !node->Destroyed();
        if (!c.live) continue;
        const Mat4 m = ModelMatrix(*node, *root);
        c.from = Vec3(m * Vec4(s.offset, 1.0f));
        c.to = Vec3(m * Vec4(s.tail, 1.0f));
        c.radius = s.radius * glm::length(Vec3(m[0]));
        c.live = Finite(c.from) && Finite(c.to) && std::isfinite(c.radius);
      }
    }
    Step(settings_.stepSeconds, gravityModel, chainGravity, colliders);
    accumulator_ -= settings_.stepSeconds;
    ++steps;
  }
  if (steps == settings_.maxStepsPerFrame) accumulator_ = std::min(accumulator_, settings_.stepSeconds);
}

void SpringBoneSystem::Step(float dt, const Vec3& gravityModel, const std::vector<Vec3>& chainGravity,
                            const std::vector<Collider>& colliders) {
  const Transform& root = *root_.Get();
  for (SpringJoint& j : joints_) {
    Transform* bone = j.bone.Get();
    JointFrame f;
    if (bone == nullptr || !Frame(j, root, f)) continue;
    const SpringChainSettings* chain = j.chain >= 0 ? &chains_[static_cast<size_t>(j.chain)] : nullptr;
    const float damping = chain != nullptr ? chain->damping : settings_.damping;
    const float stiffness = chain != nullptr ? chain->stiffness : settings_.stiffness;
    const Vec3& gravity = chain != nullptr ? chainGravity[static_cast<size_t>(j.chain)] : gravityModel;
    Vec3 next = j.tail + (j.tail - j.previousTail) * (1.0f - damping) + f.restDirection * (stiffness * dt) +
                gravity * dt;
    Vec3 dir = next - f.head;
    float d = glm::length(dir);
    if (chain != nullptr && d > 1e-6f && Finite(dir)) {
      // Out of each collider, then back at the bone's length.
      for (const int index : chain->colliders) {
        const Collider& c = colliders[static_cast<size_t>(index)];
        if (!c.live) continue;
        next = f.head + dir * (f.length / d);
        const Vec3 nearest = NearestOnSegment(c.from, c.to, next);
        const Vec3 away = next - nearest;
        const float distance = glm::length(away);
        const float reach = c.radius + chain->hitRadius;
        if (!(distance < reach) || !(distance > 1e-6f)) continue;
        dir = nearest + away * (reach / distance) - f.head;
        d = glm::length(dir);
        if (!(d > 1e-6f)) break;
      }
    }
    if (!(d > 1e-6f) || !Finite(dir)) {
      // Degenerate: back to rest rather than guess a direction.
      bone->localRotation = j.restLocalRotation;
      j.tail = j.previousTail = f.head + f.restDirection * f.length;
      continue;
    }
    dir /= d;
    next = f.head + dir * f.length;
    j.previousTail = j.tail;
    j.tail = next;
    // Turn the bone so its rest tail direction points at the particle.
    const Quat restModel = f.parentRotation * j.restLocalRotation;
    const Vec3 axisLocal = glm::normalize(bone->localScale * j.boneAxis);
    const Vec3 wantedLocal = glm::inverse(restModel) * dir;
    bone->localRotation = glm::normalize(j.restLocalRotation * FromTo(axisLocal, glm::normalize(wantedLocal)));
  }
}

}  // namespace engine::dynamics
