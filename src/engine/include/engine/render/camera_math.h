// Camera matrices and conversions between world and screen points.
//
// Engine space is left-handed (+Z forward, +Y up); the view matrix keeps it,
// and the projection maps the view's +Z depth to OpenGL clip space. Screen
// points are pixels with the origin at the bottom-left corner, within the
// camera's viewport on the current screen (Graphics; 720 x 1280 without a
// renderer). Main thread.
#pragma once

#include "engine/assets/camera.h"
#include "engine/math.h"

namespace engine::render {

struct Ray {
  Vec3 origin{0.0f};
  // Unit length.
  Vec3 direction{0.0f, 0.0f, 1.0f};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The camera's viewport in pixels: x, y, width, height.
Vec4 PixelRect(const Camera& camera, int screenWidth, int screenHeight);
// World to view (the camera at the origin looking along +Z).
Mat4 ViewMatrix(const Camera& camera);
// View to clip space for a viewport of this aspect (width / height).
Mat4 ProjectionMatrix(const Camera& camera, float aspect);
// A world point in screen pixels; z is the distance in front of the camera
// (negative behind it).
Vec3 WorldToScreenPoint(const Camera& camera, const Vec3& world);
// The ray from the camera through a screen point (pixels).
Ray ScreenPointToRay(const Camera& camera, Vec2 screen);

}  // namespace engine::render
