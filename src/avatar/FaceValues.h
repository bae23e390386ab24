// Which values of a face record can be applied. Tracking sends head angles in
// radians and expression weights around 0..1; a value that is no number, or an
// angle beyond a full turn either way, is a fault of the sender, and applying
// it would leave the head bone or the face without a shape until the next
// good record.
#pragma once

#include <string>

#include "frame/MessageRecords.h"

namespace tavo {

constexpr float kMaxFaceAngle = 6.28318531f;  // radians, either way

// A finite angle within ±kMaxFaceAngle.
bool UsableFaceAngle(float radians);
// A weight that stays finite once scaled to a shape weight (times 100).
bool UsableFaceWeight(float weight);

// The values of `record` that cannot be applied, named for a log line:
// "eulerAngles[0] = 1e+38, blendShapes[17] jawOpen = nan". Empty when every
// value can be. Only the values the face driving reads (3 angles, 51 weights)
// are looked at.
std::string UnusableFaceValues(const CatchFaceData& record);

}  // namespace tavo
