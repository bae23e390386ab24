#include "engine/tween/tween.h"

#include <algorithm>
#include <cstdint>
#include <vector>
// tweeny's traits use uint16_t without including <cstdint>.
#include <tweeny/tweeny.h>

#include "engine/application.h"
#include "engine/player_loop.h"
#include "engine/transform.h"

namespace engine::tween {
namespace {

struct Runner {
  std::vector<TweenPtr> tweens;
  bool hooked = false;
};

Runner& R() {
  static Runner r;
  return r;
}

void Tick() {
  const float dt = Application::DeltaTime();
  // Callbacks may start new tweens: step a copy, then drop the finished ones.
  const auto running = R().tweens;
  for (const TweenPtr& t : running) {
    if (t->IsPlaying()) t->Step(dt);
  }
  auto& list = R().tweens;
  list.erase(std::remove_if(list.begin(), list.end(), [](const TweenPtr& t) { return !t->IsPlaying(); }),
             list.end());
}

TweenPtr Start(Tween::Kind kind, Transform* t, float duration, Ease ease) {
  if (!R().hooked) {
    PlayerLoop::AddUpdateHook(Tick);
    R().hooked = true;
  }
  for (const TweenPtr& other : R().tweens) {
    if (other->GetKind() == kind && other->Target() == t) other->Kill();
  }
  auto tween = std::make_shared<Tween>(kind, t, duration, ease);
  R().tweens.push_back(tween);
  return tween;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InOutCirc:
      return tweeny::easing::circularInOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuad:
      return tweeny::easing::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::OutQuad:
      return tweeny::easing::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutSine:
      return tweeny::easing::sinusoidalInOut.run(t, 0.0f, 1.0f);
  }
  return t;
}

Tween::Tween(Kind kind, Transform* target, float duration, Ease ease)
    : kind_(kind), target_(target), duration_(duration), ease_(ease) {}

bool Tween::Step(float dt) {
  Transform* t = target_.Get();
  if (!playing_ || t == nullptr) {
    playing_ = false;
    return false;
  }
  elapsed_ += dt;
  const bool finished = duration_ <= 0.0f || elapsed_ >= duration_;
  const float k = finished ? 1.0f : Evaluate(ease_, elapsed_ / duration_);
  switch (kind_) {
    case Kind::Move:
      t->SetPosition(finished ? to_pos_ : glm::mix(from_pos_, to_pos_, k));
      break;
    case Kind::LocalMove:
      t->localPosition = finished ? to_pos_ : glm::mix(from_pos_, to_pos_, k);
      break;
    case Kind::Rotate:
      t->SetRotation(finished ? to_rot_ : QuatSlerp(from_rot_, to_rot_, k));
      break;
    case Kind::LocalRotate:
      t->localRotation = finished ? to_rot_ : QuatSlerp(from_rot_, to_rot_, k);
      break;
  }
  if (finished) {
    playing_ = false;
    if (on_complete_) on_complete_();
  }
  return !finished;
}

TweenPtr DOMove(Transform* t, const Vec3& to, float duration, Ease ease) {
  TweenPtr tw = Start(Tween::Kind::Move, t, duration, ease);
  tw->SetPositions(t != nullptr ? t->Position() : to, to);
  return tw;
}

TweenPtr DOLocalMove(Transform* t, const Vec3& to, float duration, Ease ease) {
  TweenPtr tw = Start(Tween::Kind::LocalMove, t, duration, ease);
  tw->SetPositions(t != nullptr ? t->localPosition : to, to);
  return tw;
}

TweenPtr DORotateQuaternion(Transform* t, const Quat& to, float duration, Ease ease) {
  TweenPtr tw = Start(Tween::Kind::Rotate, t, duration, ease);
  tw->SetRotations(t != nullptr ? t->Rotation() : to, to);
  return tw;
}

TweenPtr DOLocalRotateQuaternion(Transform* t, const Quat& to, float duration, Ease ease) {
  TweenPtr tw = Start(Tween::Kind::LocalRotate, t, duration, ease);
  tw->SetRotations(t != nullptr ? t->localRotation : to, to);
  return tw;
}

void KillAll(Transform* t) {
  for (const TweenPtr& tw : R().tweens) {
    if (tw->Target() == t) tw->Kill();
  }
}

int ActiveCount() {
  return static_cast<int>(std::count_if(R().tweens.begin(), R().tweens.end(),
                                        [](const TweenPtr& t) { return t->IsPlaying() && t->Target(); }));
}

}  // namespace engine::tween
