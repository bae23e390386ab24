// From glTF's space to the engine's.
//
// glTF 2.0 is right-handed (+Y up, +Z forward, metres); the engine is
// left-handed with the same up, forward and units. The importer mirrors the X
// axis: points and directions become (-x, y, z); a rotation (x, y, z, w)
// becomes (x, -y, -z, w); a matrix M becomes S M S with S = diag(-1, 1, 1, 1);
// a tangent's handedness w changes sign (the mirror turns the tangent frame
// over); and triangle winding is flipped, so faces that are counter-clockwise
// seen from the front in glTF are clockwise seen from the front here.
#pragma once

#include <cstddef>

#include "engine/math.h"

namespace content::gltf {

inline engine::Vec3 MirrorPoint(const float* xyz) { return {-xyz[0], xyz[1], xyz[2]}; }

inline engine::Vec4 MirrorTangent(const float* xyzw) { return {-xyzw[0], xyzw[1], xyzw[2], -xyzw[3]}; }

// glTF stores quaternions as x, y, z, w; glm's constructor takes w first.
inline engine::Quat MirrorRotation(const float* xyzw) { return engine::Quat(xyzw[3], xyzw[0], -xyzw[1], -xyzw[2]); }

// S M S for a column-major matrix: entries in row 0 or column 0 (not both)
// change sign.
inline engine::Mat4 MirrorMatrix(const float* columnMajor) {
  engine::Mat4 m(1.0f);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      const float v = columnMajor[static_cast<size_t>(c * 4 + r)];
      m[c][r] = ((r == 0) != (c == 0)) ? -v : v;
    }
  }
  return m;
}

}  // namespace content::gltf
