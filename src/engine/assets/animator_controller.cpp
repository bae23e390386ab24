#include "engine/assets/animator_controller.h"

namespace engine {

AnimatorController::AnimatorController(std::string name) : RuntimeAnimatorController(std::move(name)) {}

const AnimatorState* AnimatorController::FindState(std::string_view name) const {
  for (const AnimatorState& s : states) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::shared_ptr<AnimationClip> AnimatorController::ClipForState(std::string_view state) const {
  const AnimatorState* s = FindState(state);
  return s == nullptr ? nullptr : s->clip;
}

float AnimatorController::StateSpeed(std::string_view state) const {
  const AnimatorState* s = FindState(state);
  return s == nullptr ? 1.0f : s->speed;
}

std::shared_ptr<AnimatorController> AnimatorController::Copy() const {
  auto c = std::make_shared<AnimatorController>(Name());
  c->states = states;
  c->defaultState = defaultState;
  return c;
}

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<AnimatorController> base, std::string name)
    : RuntimeAnimatorController(std::move(name)), base_(std::move(base)) {}

void AnimatorOverrideController::SetClip(std::string_view originalClipName, std::shared_ptr<AnimationClip> clip) {
  for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
    if (it->first != originalClipName) continue;
    if (clip) {
      it->second = std::move(clip);
    } else {
      overrides_.erase(it);
    }
    return;
  }
  if (clip) overrides_.emplace_back(std::string(originalClipName), std::move(clip));
}

std::shared_ptr<AnimationClip> AnimatorOverrideController::GetClip(std::string_view originalClipName) const {
  for (const auto& [name, clip] : overrides_) {
    if (name == originalClipName) return clip;
  }
  return nullptr;
}

std::shared_ptr<AnimationClip> AnimatorOverrideController::ClipForState(std::string_view state) const {
  if (!base_) return nullptr;
  std::shared_ptr<AnimationClip> original = base_->ClipForState(state);
  if (!original) return nullptr;
  std::shared_ptr<AnimationClip> replacement = GetClip(original->Name());
  return replacement ? replacement : original;
}

bool AnimatorOverrideController::HasState(std::string_view state) const { return base_ && base_->HasState(state); }

float AnimatorOverrideController::StateSpeed(std::string_view state) const {
  return base_ ? base_->StateSpeed(state) : 1.0f;
}

std::string_view AnimatorOverrideController::DefaultState() const {
  return base_ ? std::string_view(base_->defaultState) : std::string_view();
}

std::shared_ptr<AnimatorOverrideController> AnimatorOverrideController::Copy() const {
  auto c = std::make_shared<AnimatorOverrideController>(base_, Name());
  c->overrides_ = overrides_;
  return c;
}

}  // namespace engine
