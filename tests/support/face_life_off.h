// For a test that checks the exact weights and angles of the latest face
// record: the living-face settings off while it lives, the defaults after.
#pragma once

#include "avatar/FaceLifeSettings.h"

namespace tavo::test {

class FaceLifeOff {
 public:
  FaceLifeOff() { FaceLife::SetSettings(FaceLifeSettings::Off()); }
  ~FaceLifeOff() { FaceLife::SetSettings(FaceLifeSettings{}); }
  FaceLifeOff(const FaceLifeOff&) = delete;
  FaceLifeOff& operator=(const FaceLifeOff&) = delete;
};

}  // namespace tavo::test
