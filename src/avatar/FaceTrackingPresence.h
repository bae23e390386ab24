// How much of a face follows its records rather than its idle pose: 1 while
// tracking, easing to 0 over kLoseSeconds when tracking is lost and back to 1
// over kRegainSeconds when records return. The ease is fast first and slow at
// the end, so returning records already outweigh the idle pose in the first
// frame (at 30 fps, 70 % of the way).
//
// Main thread.
#pragma once

namespace tavo {

class FaceTrackingPresence {
 public:
  static constexpr double kLoseSeconds = 0.3;
  static constexpr double kRegainSeconds = 0.1;

  // Advances to `now`, `dt` seconds after the last frame; `tracked` says
  // whether face data is there now. A change counts from the last frame on
  // (it happened since then), so this frame already moves. Returns the share
  // of the records (0 to 1).
  float Update(bool tracked, double now, double dt);
  // Straight to a share with no easing (the avatar's first frame, or easing switched off).
  void Snap(bool tracked);
  float Share() const { return share_; }

 private:
  bool tracked_ = false;
  float from_ = 0.0f;
  float share_ = 0.0f;
  double since_ = 0.0;
};

}  // namespace tavo
