// Tweens: move or rotate a transform to a target over a duration with an ease.
//
// Tweens advance once a frame, after the Update pass, by the frame's delta
// time; the last step lands exactly on the target. A tween whose transform is
// destroyed stops without calling back. Starting a tween of the same kind
// (move, local move, rotate) on a transform that already runs one kills the
// earlier one first, so two never fight. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Transform;
}

namespace engine::tween {

enum class Ease { Linear, InOutCirc, InOutQuad, OutQuad, InOutSine };

// The eased fraction (0..1) of a linear one.
float Evaluate(Ease ease, float t);

class Tween {
 public:
  bool IsPlaying() const { return playing_; }
  // Stops where it is; the completion callback is not called.
  void Kill() { playing_ = false; }
  Tween& OnComplete(std::function<void()> callback) {
    on_complete_ = std::move(callback);
    return *this;
  }

  // For the runner.
  enum class Kind { Move, LocalMove, Rotate, LocalRotate };
  Tween(Kind kind, Transform* target, float duration, Ease ease);
  void SetPositions(const Vec3& from, const Vec3& to) { from_pos_ = from, to_pos_ = to; }
  void SetRotations(const Quat& from, const Quat& to) { from_rot_ = from, to_rot_ = to; }
  // Advances by dt; false once finished or stopped.
  bool Step(float dt);
  Kind GetKind() const { return kind_; }
  Transform* Target() const { return target_.Get(); }

 private:
  Kind kind_;
  Handle<Transform> target_;
  float duration_;
  Ease ease_;
  float elapsed_ = 0.0f;
  bool playing_ = true;
  Vec3 from_pos_{0.0f}, to_pos_{0.0f};
  Quat from_rot_{1.0f, 0.0f, 0.0f, 0.0f}, to_rot_{1.0f, 0.0f, 0.0f, 0.0f};
  std::function<void()> on_complete_;
};

using TweenPtr = std::shared_ptr<Tween>;

// World-space move of the transform's position.
TweenPtr DOMove(Transform* t, const Vec3& to, float duration, Ease ease = Ease::Linear);
TweenPtr DOLocalMove(Transform* t, const Vec3& to, float duration, Ease ease = Ease::Linear);
// World-space rotation to `to`, the shortest way round.
TweenPtr DORotateQuaternion(Transform* t, const Quat& to, float duration, Ease ease = Ease::Linear);
TweenPtr DOLocalRotateQuaternion(Transform* t, const Quat& to, float duration, Ease ease = Ease::Linear);
// Kills every tween of the transform.
void KillAll(Transform* t);
int ActiveCount();

}  // namespace engine::tween
