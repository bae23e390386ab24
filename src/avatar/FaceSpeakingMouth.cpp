#include "avatar/FaceSpeakingMouth.h"

#include <algorithm>
#include <cmath>

#include "avatar/FaceRandom.h"

namespace tavo {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Syllables: about four a second, their strength varying more slowly.
constexpr double kSyllableHz = 4.3;
constexpr double kStressHz = 1.1;

}  // namespace

void FaceSpeakingMouth::Start(uint64_t seed) {
  FaceRandom random(seed ^ 0x5EA4u);
  phase_ = random.Uniform(0.0, kTwoPi);
  envelope_ = 0.0f;
}

void FaceSpeakingMouth::SetVolume(float volume, double now) {
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  volumeAt_ = now;
}

void FaceSpeakingMouth::Apply(double now, float dt, FacePose& pose) {
  const float volume = now - volumeAt_ <= kLevelHold ? volume_ : 0.0f;
  const double tau = volume > envelope_ ? kAttack : kRelease;
  envelope_ += (volume - envelope_) * static_cast<float>(1.0 - std::exp(-std::max(dt, 0.0f) / tau));
  if (envelope_ < 1e-4f) return;
  const double syllable = 0.5 + 0.5 * std::sin(kTwoPi * kSyllableHz * now + phase_);
  const double stress = 0.75 + 0.25 * std::sin(kTwoPi * kStressHz * now + 2.0 * phase_);
  // Quiet speech already opens the mouth visibly; loud speech opens it fully.
  const float voice = std::min(1.0f, envelope_ * 1.6f);
  const float open = voice * static_cast<float>((0.3 + 0.7 * syllable) * stress);
  pose.weights[FaceShape::jawOpen] = std::min(1.0f, pose.weights[FaceShape::jawOpen] + kJawOpen * open);
  pose.weights[FaceShape::mouthLowerDown_L] = std::min(1.0f, pose.weights[FaceShape::mouthLowerDown_L] + 0.3f * open);
  pose.weights[FaceShape::mouthLowerDown_R] = std::min(1.0f, pose.weights[FaceShape::mouthLowerDown_R] + 0.3f * open);
  pose.weights[FaceShape::mouthFunnel] =
      std::min(1.0f, pose.weights[FaceShape::mouthFunnel] + 0.15f * voice * static_cast<float>(1.0 - syllable));
}

}  // namespace tavo
