#include "avatar/FaceIdleLife.h"

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Eye glances: how far (weight) and how often (seconds), and how fast they move.
constexpr double kGazeReach = 0.18;
constexpr double kGazeHoldMin = 0.8, kGazeHoldMax = 2.6;
constexpr double kGazeMove = 0.12;
// Head sway: amplitude (radians) and frequency (Hz) of each axis (pitch, yaw, roll).
constexpr double kSwayAmplitude[3] = {0.020, 0.035, 0.012};
constexpr double kSwayFrequency[3] = {0.13, 0.09, 0.11};
// Breathing: degrees of pitch on each upper spine bone, and the period range.
constexpr double kBreathDegrees = 0.8;
constexpr double kBreathPeriodMin = 3.6, kBreathPeriodMax = 4.6;

double EaseInOut(double x) { return x * x * (3.0 - 2.0 * x); }

}  // namespace

void FaceIdleLife::Start(uint64_t seed, double now) {
  random_ = FaceRandom(seed);
  blinkStart_ = now + random_.Uniform(0.3, kFirstBlinkMax);
  blinkClosed_ = random_.Uniform(kClosedMin, kClosedMax);
  gazeFromX_ = gazeFromY_ = gazeToX_ = gazeToY_ = 0.0;
  gazeSince_ = now;
  gazeNext_ = now + random_.Uniform(kGazeHoldMin, kGazeHoldMax);
  for (double& p : swayPhase_) p = random_.Uniform(0.0, kTwoPi);
  breathPhase_ = random_.Uniform(0.0, kTwoPi);
  breathPeriod_ = random_.Uniform(kBreathPeriodMin, kBreathPeriodMax);
}

double FaceIdleLife::BlinkAmount(double now) {
  // A blink that is over schedules the next one; after a long pause of the
  // clock the next one comes within a gap from now.
  if (now >= blinkStart_ + kClosing + blinkClosed_ + kOpening) {
    blinkStart_ += random_.Uniform(kBlinkGapMin, kBlinkGapMax);
    if (blinkStart_ < now) blinkStart_ = now + random_.Uniform(0.0, kBlinkGapMax);
    blinkClosed_ = random_.Uniform(kClosedMin, kClosedMax);
  }
  const double t = now - blinkStart_;
  if (t < 0.0) return 0.0;
  if (t < kClosing) return EaseInOut(t / kClosing);
  if (t < kClosing + blinkClosed_) return 1.0;
  return 1.0 - EaseInOut((t - kClosing - blinkClosed_) / kOpening);
}

void FaceIdleLife::Gaze(double now, float& x, float& y) {
  if (now >= gazeNext_) {
    // From where the eyes are now to a new offset, mostly near the middle.
    const double u = std::clamp((gazeNext_ - gazeSince_) / kGazeMove, 0.0, 1.0);
    gazeFromX_ += (gazeToX_ - gazeFromX_) * EaseInOut(u);
    gazeFromY_ += (gazeToY_ - gazeFromY_) * EaseInOut(u);
    gazeToX_ = random_.Uniform(-kGazeReach, kGazeReach);
    gazeToY_ = random_.Uniform(-kGazeReach, kGazeReach) * 0.5;
    gazeSince_ = now;
    gazeNext_ = now + random_.Uniform(kGazeHoldMin, kGazeHoldMax);
  }
  const double u = EaseInOut(std::clamp((now - gazeSince_) / kGazeMove, 0.0, 1.0));
  x = static_cast<float>(gazeFromX_ + (gazeToX_ - gazeFromX_) * u);
  y = static_cast<float>(gazeFromY_ + (gazeToY_ - gazeFromY_) * u);
}

void FaceIdleLife::Pose(double now, FacePose& pose) {
  pose = FacePose{};
  const float blink = static_cast<float>(BlinkAmount(now));
  pose.weights[FaceShape::eyeBlink_L] = blink;
  pose.weights[FaceShape::eyeBlink_R] = blink;

  // x > 0: both eyes to the avatar's right (the left eye in, the right eye out); y > 0: up.
  float x = 0.0f, y = 0.0f;
  Gaze(now, x, y);
  pose.weights[FaceShape::eyeLookIn_L] = std::max(x, 0.0f);
  pose.weights[FaceShape::eyeLookOut_R] = std::max(x, 0.0f);
  pose.weights[FaceShape::eyeLookOut_L] = std::max(-x, 0.0f);
  pose.weights[FaceShape::eyeLookIn_R] = std::max(-x, 0.0f);
  pose.weights[FaceShape::eyeLookUp_L] = pose.weights[FaceShape::eyeLookUp_R] = std::max(y, 0.0f);
  pose.weights[FaceShape::eyeLookDown_L] = pose.weights[FaceShape::eyeLookDown_R] = std::max(-y, 0.0f);

  for (size_t a = 0; a < FacePose::kAngleCount; ++a) {
    pose.angles[a] = static_cast<float>(kSwayAmplitude[a] * std::sin(kTwoPi * kSwayFrequency[a] * now + swayPhase_[a]));
  }
}

double FaceIdleLife::BreathDegrees(double now) const {
  return kBreathDegrees * std::sin(kTwoPi * now / breathPeriod_ + breathPhase_);
}

}  // namespace tavo
