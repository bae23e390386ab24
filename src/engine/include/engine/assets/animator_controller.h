// Animator controllers: named states that each play a clip, and override
// controllers that play a base controller's states with some clips swapped.
//
// Clips are shared assets. An override controller refers to its base
// controller (shared) and keeps its own table of replacements, so two
// instances of one override controller can swap different clips.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/animation_clip.h"
#include "engine/assets/asset.h"

namespace engine {

// What an Animator plays: either kind of controller.
class RuntimeAnimatorController : public Asset {
 public:
  using Asset::Asset;
  // The clip state `state` plays (after overrides), or nullptr when there is
  // no such state or it has no clip.
  virtual std::shared_ptr<AnimationClip> ClipForState(std::string_view state) const = 0;
  virtual bool HasState(std::string_view state) const = 0;
  // Playback speed of a state (1 when unknown).
  virtual float StateSpeed(std::string_view state) const = 0;
  // The state an Animator enters when it starts; may be empty.
  virtual std::string_view DefaultState() const = 0;
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<AnimationClip> clip;
  float speed = 1.0f;
};

class AnimatorController final : public RuntimeAnimatorController {
  ENGINE_ASSET(AnimatorController)

 public:
  explicit AnimatorController(std::string name = {});

  // State names are unique; the first of a repeated name wins.
  std::vector<AnimatorState> states;
  std::string defaultState;

  const AnimatorState* FindState(std::string_view name) const;

  std::shared_ptr<AnimationClip> ClipForState(std::string_view state) const override;
  bool HasState(std::string_view state) const override { return FindState(state) != nullptr; }
  float StateSpeed(std::string_view state) const override;
  std::string_view DefaultState() const override { return defaultState; }

  std::shared_ptr<AnimatorController> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }
};

class AnimatorOverrideController final : public RuntimeAnimatorController {
  ENGINE_ASSET(AnimatorOverrideController)

 public:
  explicit AnimatorOverrideController(std::shared_ptr<AnimatorController> base = nullptr,
                                      std::string name = {});

  const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return base_; }
  void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> base) { base_ = std::move(base); }

  // Plays `clip` wherever the base controller plays the clip named
  // `originalClipName`; a null clip removes the override.
  void SetClip(std::string_view originalClipName, std::shared_ptr<AnimationClip> clip);
  // The replacement for a clip name, or nullptr when it is not overridden.
  std::shared_ptr<AnimationClip> GetClip(std::string_view originalClipName) const;
  // (original clip name, replacement), in the order first set.
  const std::vector<std::pair<std::string, std::shared_ptr<AnimationClip>>>& Overrides() const {
    return overrides_;
  }

  std::shared_ptr<AnimationClip> ClipForState(std::string_view state) const override;
  bool HasState(std::string_view state) const override;
  float StateSpeed(std::string_view state) const override;
  std::string_view DefaultState() const override;

  std::shared_ptr<AnimatorOverrideController> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }

 private:
  std::shared_ptr<AnimatorController> base_;
  std::vector<std::pair<std::string, std::shared_ptr<AnimationClip>>> overrides_;
};

}  // namespace engine
