// Vectors, quaternions and Euler angles in the engine's conventions:
// left-handed, +Y up, +Z forward, metres; Euler angles in degrees, applied
// Z first, then X, then Y (q = qY * qX * qZ).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

// Rotation from Euler angles in degrees (Z, then X, then Y).
Quat QuatFromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), such that QuatFromEuler gives q back.
Vec3 EulerFromQuat(const Quat& q);
// Rotation of `degrees` about `axis` (need not be unit length; zero gives identity).
Quat QuatAngleAxis(float degrees, const Vec3& axis);
// Spherical interpolation the shortest way.
Quat QuatSlerp(const Quat& a, const Quat& b, float t);
// Translation, rotation, scale into one matrix.
Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

}  // namespace engine
