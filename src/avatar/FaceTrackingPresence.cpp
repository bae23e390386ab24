#include "avatar/FaceTrackingPresence.h"

#include <algorithm>

namespace tavo {

float FaceTrackingPresence::Update(bool tracked, double now, double dt) {
  if (tracked != tracked_) {
    tracked_ = tracked;
    from_ = share_;
    since_ = now - dt;
  }
  const float target = tracked_ ? 1.0f : 0.0f;
  const double duration = tracked_ ? kRegainSeconds : kLoseSeconds;
  const float x = static_cast<float>(std::clamp((now - since_) / duration, 0.0, 1.0));
  const float rest = 1.0f - x;
  share_ = from_ + (target - from_) * (1.0f - rest * rest * rest);  // ease-out cubic
  return share_;
}

void FaceTrackingPresence::Snap(bool tracked) {
  tracked_ = tracked;
  share_ = from_ = tracked ? 1.0f : 0.0f;
}

}  // namespace tavo
