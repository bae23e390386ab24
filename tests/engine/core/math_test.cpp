#include <gtest/gtest.h>

#include "engine/math.h"

namespace engine {
namespace {

struct RotationCase {
  Vec3 euler;
  Vec3 input;
  Vec3 expected;
};

// Left-handed, +Y up, +Z forward; Euler applied Z, then X, then Y.
TEST(Math, EulerRotationsMoveAxesAsTheConventionSays) {
  const RotationCase cases[] = {
      {{0, 90, 0}, kForward, {1, 0, 0}},     // yaw right: forward turns to +X
      {{0, -90, 0}, kForward, {-1, 0, 0}},
      {{90, 0, 0}, kForward, {0, -1, 0}},    // pitch down: forward turns to -Y
      {{0, 0, 90}, kRight, {0, 1, 0}},       // roll: right turns to +Y
      {{0, 180, 0}, kRight, {-1, 0, 0}},
      // Z first, then X, then Y: roll right to up, pitch up to forward, yaw forward to right.
      {{90, 90, 90}, kRight, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    const Vec3 got = QuatFromEuler(c.euler) * c.input;
    EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
    EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
  }
}

TEST(Math, EulerRoundTripsThroughQuaternions) {
  const Vec3 cases[] = {{10, 20, 30}, {350, 5, 120}, {0, 270, 0}, {45, 0, 300}, {90, 30, 0}};
  for (const Vec3& e : cases) {
    const Quat q = QuatFromEuler(e);
    const Quat back = QuatFromEuler(EulerFromQuat(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    const Vec3 got = EulerFromQuat(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(got[i], 0.0f);
      EXPECT_LT(got[i], 360.0f);
    }
  }
  const Vec3 plain = EulerFromQuat(QuatFromEuler({10, 20, 30}));
  EXPECT_NEAR(plain.x, 10, 1e-3f);
  EXPECT_NEAR(plain.y, 20, 1e-3f);
  EXPECT_NEAR(plain.z, 30, 1e-3f);
}

TEST(Math, AngleAxisOfZeroAxisIsIdentity) {
  const Quat q = QuatAngleAxis(30.0f, Vec3(0));
  EXPECT_FLOAT_EQ(q.w, 1.0f);
}

}  // namespace
}  // namespace engine
