// The living-face settings of the module: what the face components add to
// the host's face records. Each is on by default; with all four off a face
// applies the latest record as it stands, every frame.
//
//   smoothing      records are interpolated on the module clock, one host
//                  interval behind, instead of stepping from one to the next
//   trackingLost   an empty record, or none for longer than trackingTimeout,
//                  eases the face and head to the idle pose (~300 ms) and back
//                  to the records when they return (~100 ms)
//   idleLife       blinks, small eye and head movement, breathing on the upper
//                  spine bones while there is no face data (face data wins)
//   speakingMouth  the jaw and mouth follow the chat room's speaking volume
//                  (1004) while there is no face data
//
// Main thread only (set by the host's module settings, read by the faces
// each frame).
#pragma once

namespace tavo {

struct FaceLifeSettings {
  bool smoothing = true;
  bool trackingLost = true;
  // Seconds without a record after which tracking counts as lost.
  float trackingTimeout = 0.25f;
  bool idleLife = true;
  bool speakingMouth = true;

  bool AllOff() const { return !smoothing && !trackingLost && !idleLife && !speakingMouth; }
  // Every setting off: the latest record applied as it stands.
  static FaceLifeSettings Off() { return FaceLifeSettings{false, false, 0.25f, false, false}; }
};

namespace FaceLife {
const FaceLifeSettings& Settings();
// A timeout that is not a number or not above 0 keeps the one before, with an
// error line. Takes effect from the next frame.
void SetSettings(const FaceLifeSettings& settings);
}  // namespace FaceLife

}  // namespace tavo
