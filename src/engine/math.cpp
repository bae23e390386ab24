/*
 * Converts between quaternions and Euler angles in degrees, and builds rotations and transform
 * matrices with glm. QuatFromEuler and EulerFromQuat must agree on the order, z first, then x,
 * then y, or a round trip would change the rotation.
 */
#include "engine/math.h"

#include <cmath>

namespace engine {
namespace {

// fmod keeps the sign, so -90 needs the added turn to become 270. Results within 1e-4 of a full
// turn snap to 0.
float Wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  if (d < 0.0f) d += 360.0f;
  if (d >= 360.0f - 1e-4f) d = 0.0f;
  return d;
}

}  // namespace

Quat QuatFromEuler(const Vec3& degrees) {
  const Quat qx = glm::angleAxis(degrees.x * kDeg2Rad, kRight);
  const Quat qy = glm::angleAxis(degrees.y * kDeg2Rad, kUp);
  const Quat qz = glm::angleAxis(degrees.z * kDeg2Rad, kForward);
  return qy * qx * qz;
}

Vec3 EulerFromQuat(const Quat& in) {
  const Quat q = glm::normalize(in);
  // R = Ry * Rx * Rz; element m[2][1] (row 1, column 2 in maths order) = -sin(x).
  const Mat4 m = glm::mat4_cast(q);
  const float sin_x = -m[2][1];
  float x, y, z;
  // Near 90 degrees the terms used in the other branch shrink with cos(x), and atan2 would return
  // noise.
  if (std::fabs(sin_x) > 0.99999f) {
    // Gimbal lock: put the whole rotation about the vertical into y.
    x = sin_x > 0.0f ? 90.0f : -90.0f;
    y = std::atan2(-m[0][2], m[0][0]) * kRad2Deg;
    z = 0.0f;
  } else {
    x = std::asin(sin_x) * kRad2Deg;
    y = std::atan2(m[2][0], m[2][2]) * kRad2Deg;
    z = std::atan2(m[0][1], m[1][1]) * kRad2Deg;
  }
  return {Wrap360(x), Wrap360(y), Wrap360(z)};
}

Quat QuatAngleAxis(float degrees, const Vec3& axis) {
  const float len = glm::length(axis);
  // Too short an axis has no usable direction: give the identity.
  if (len < 1e-12f) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat QuatSlerp(const Quat& a, const Quat& b, float t) {
  // b and -b are the same rotation; this sign takes the shorter arc.
  Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
  return glm::normalize(glm::slerp(a, bb, t));
}

Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(t, 1.0f);
  return m;
}

}  // namespace engine
