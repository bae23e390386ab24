// The mouth of a speaking player without face data: the chat room's speaking
// volume (0 to 1) goes through an envelope (rising in about kAttack seconds,
// falling in about kRelease), and the jaw and lower lip open with it in a
// syllable-like rhythm of the avatar's own phase, so the room sees who talks.
// A volume is a level of the moment: one that no newer volume refreshes
// within kLevelHold seconds counts as silence, so a mouth closes when its
// host stops reporting the voice.
//
// Main thread; no allocation.
#pragma once

#include <cstdint>

#include "avatar/FacePose.h"

namespace tavo {

class FaceSpeakingMouth {
 public:
  static constexpr double kAttack = 0.05;
  static constexpr double kRelease = 0.15;
  // How long a volume stands without a newer one.
  static constexpr double kLevelHold = 1.0;
  // The widest the mouth opens at full voice.
  static constexpr float kJawOpen = 0.5f;

  void Start(uint64_t seed);
  // The latest volume, given at `now`; not a number, or below 0, counts as
  // silence; above 1 as 1.
  void SetVolume(float volume, double now);
  // Advances the envelope by `dt` seconds and adds the mouth to `pose`.
  void Apply(double now, float dt, FacePose& pose);

 private:
  float volume_ = 0.0f;
  double volumeAt_ = 0.0;
  float envelope_ = 0.0f;
  double phase_ = 0.0;
};

}  // namespace tavo
