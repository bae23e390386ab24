// The animator: plays the states of a controller on the transforms below its
// object.
//
// Each frame (its Update) the current state's clip time advances by the
// frame's delta time times the animator's and the state's speeds, and the clip
// is sampled onto the transforms its curves name, relative to this object,
// and onto the blend-shape weights of the skinned mesh renderers there. The
// transforms and renderers are looked up when a state starts and kept by
// handle; a shape's index is looked up again only when a renderer's mesh
// changes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/animator_controller.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

class Animator final : public Component {
  ENGINE_COMPONENT(Animator)

 public:
  // An AnimatorController or an AnimatorOverrideController. Changing it
  // restarts the default state at the next Update.
  const std::shared_ptr<RuntimeAnimatorController>& runtimeAnimatorController() const { return controller_; }
  void SetRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller);

  float speed = 1.0f;
  // Clips keyed on a skeleton of another size (the module's clips on a
  // smaller or larger model): every position they set is multiplied by this.
  // 1 sets them as keyed.
  float positionScale = 1.0f;
  // False while a clip plays whose positions the scene fixes (a seat's clip:
  // the chair, not the legs, sets the hips' height): positionScale is then
  // left out and the clip sets its positions as keyed.
  bool scalePositions = true;

  // Starts state `stateName` at `normalizedTime` (0..1 of the clip) and poses
  // the transforms at once. A state the controller does not have is refused
  // with the warning "Animator.Play: state '<name>' could not be found" and the
  // current state goes on.
  void Play(std::string_view stateName, float normalizedTime = 0.0f);
  // The state playing, or empty.
  const std::string& CurrentStateName() const { return state_; }
  // Seconds since the current state started (scaled by the speeds).
  float CurrentStateTime() const { return time_; }
  bool HasState(std::string_view stateName) const;

  void Start() override;
  void Update() override;

 private:
  void Bind();
  void Sample();

  std::shared_ptr<RuntimeAnimatorController> controller_;
  std::shared_ptr<AnimationClip> clip_;
  std::vector<Handle<Transform>> targets_;  // one per curve of clip_
  struct ShapeTarget {
    Handle<SkinnedMeshRenderer> renderer;
    const Mesh* mesh = nullptr;  // the mesh `index` was found in
    int index = -1;
  };
  std::vector<ShapeTarget> shapeTargets_;  // one per blend-shape curve of clip_
  std::string state_;
  float time_ = 0.0f;
  bool needs_default_ = true;
};

}  // namespace engine
