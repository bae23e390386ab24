// The idle life of a face without face data: blinks at random intervals
// (kBlinkGapMin to kBlinkGapMax seconds apart, closed kClosedMin to
// kClosedMax seconds), the eyes glancing to a new small offset now and then,
// the head swaying slightly, and breathing (a slow small pitch of the upper
// spine). Everything comes from the avatar's own seeded random source, so
// neighbours blink on their own phases and runs repeat.
//
// Main thread; no allocation.
#pragma once

#include <cstdint>

#include "avatar/FacePose.h"
#include "avatar/FaceRandom.h"

namespace tavo {

class FaceIdleLife {
 public:
  static constexpr double kBlinkGapMin = 3.0, kBlinkGapMax = 5.0;
  static constexpr double kClosedMin = 0.10, kClosedMax = 0.15;
  static constexpr double kClosing = 0.05, kOpening = 0.08;
  // The first blink comes this soon after the start, at the latest.
  static constexpr double kFirstBlinkMax = 4.0;

  // Starts the life at `now` from `seed`.
  void Start(uint64_t seed, double now);
  // The idle pose at `now` (not before the last call's): blink, gaze and head
  // sway over a neutral face.
  void Pose(double now, FacePose& pose);
  // The breathing pitch of each upper spine bone at `now`, degrees.
  double BreathDegrees(double now) const;

 private:
  double BlinkAmount(double now);
  void Gaze(double now, float& x, float& y);

  FaceRandom random_;
  double blinkStart_ = 0.0;
  double blinkClosed_ = 0.12;
  double gazeFromX_ = 0.0, gazeFromY_ = 0.0, gazeToX_ = 0.0, gazeToY_ = 0.0;
  double gazeSince_ = 0.0, gazeNext_ = 0.0;
  double swayPhase_[3] = {0.0, 0.0, 0.0};
  double breathPhase_ = 0.0, breathPeriod_ = 4.0;
};

}  // namespace tavo
