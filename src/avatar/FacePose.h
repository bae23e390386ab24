// One pose of a face as the face driver shows it: the head's euler angles
// (radians, x y z, on top of the head bone's start rotation) and the 51
// expression weights (0 to 1, in the order of CatchFace::m_bsNameAll).
#pragma once

#include <array>
#include <cstddef>

namespace tavo {

// Indices of the weights the faces' own life moves (CatchFace checks them
// against its names).
namespace FaceShape {
inline constexpr size_t eyeBlink_L = 0, eyeLookDown_L = 1, eyeLookIn_L = 2, eyeLookOut_L = 3, eyeLookUp_L = 4;
inline constexpr size_t eyeBlink_R = 7, eyeLookDown_R = 8, eyeLookIn_R = 9, eyeLookOut_R = 10, eyeLookUp_R = 11;
inline constexpr size_t jawOpen = 17, mouthFunnel = 19, mouthLowerDown_L = 37, mouthLowerDown_R = 38;
}  // namespace FaceShape

struct FacePose {
  static constexpr size_t kAngleCount = 3;
  static constexpr size_t kWeightCount = 51;

  std::array<float, kAngleCount> angles{};
  std::array<float, kWeightCount> weights{};

  // a + (b - a) * t, channel by channel.
  static FacePose Mix(const FacePose& a, const FacePose& b, float t) {
    FacePose out;
    for (size_t i = 0; i < kAngleCount; ++i) out.angles[i] = a.angles[i] + (b.angles[i] - a.angles[i]) * t;
    for (size_t i = 0; i < kWeightCount; ++i) out.weights[i] = a.weights[i] + (b.weights[i] - a.weights[i]) * t;
    return out;
  }
};

}  // namespace tavo
