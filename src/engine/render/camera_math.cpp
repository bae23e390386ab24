#include "engine/render/camera_math.h"

#include <algorithm>

#include "engine/render/graphics.h"
#include "engine/transform.h"

namespace engine::render {
namespace {

void ScreenSize(int& w, int& h) {
  Renderer* r = Graphics::Current();
  w = r != nullptr ? r->ScreenWidth() : 720;
  h = r != nullptr ? r->ScreenHeight() : 1280;
}

}  // namespace

Vec4 PixelRect(const Camera& camera, int screenWidth, int screenHeight) {
  const Vec4 r = glm::clamp(camera.rect, Vec4(0.0f), Vec4(1.0f));
  const auto w = static_cast<float>(screenWidth);
  const auto h = static_cast<float>(screenHeight);
  const float x0 = r.x * w;
  const float y0 = r.y * h;
  const float x1 = std::min(1.0f, r.x + r.z) * w;
  const float y1 = std::min(1.0f, r.y + r.w) * h;
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Mat4 ViewMatrix(const Camera& camera) {
  const Transform* t = camera.transform();
  // Scale is not part of a view: only position and rotation.
  const Mat4 world = TRS(t->Position(), t->Rotation(), Vec3(1.0f));
  return glm::inverse(world);
}

Mat4 ProjectionMatrix(const Camera& camera, float aspect) {
  const float n = std::max(1e-4f, camera.nearClipPlane);
  const float f = std::max(n * 1.0001f, camera.farClipPlane);
  return glm::perspectiveLH_NO(glm::radians(std::clamp(camera.fieldOfView, 1e-2f, 179.0f)),
                               std::max(aspect, 1e-4f), n, f);
}

Vec3 WorldToScreenPoint(const Camera& camera, const Vec3& world) {
  int sw = 0;
  int sh = 0;
  ScreenSize(sw, sh);
  const Vec4 px = PixelRect(camera, sw, sh);
  const Vec4 view = ViewMatrix(camera) * Vec4(world, 1.0f);
  const Vec4 clip = ProjectionMatrix(camera, px.z / std::max(px.w, 1.0f)) * view;
  const float w = std::abs(clip.w) > 1e-7f ? clip.w : 1e-7f;
  const Vec2 ndc{clip.x / w, clip.y / w};
  return {px.x + (ndc.x * 0.5f + 0.5f) * px.z, px.y + (ndc.y * 0.5f + 0.5f) * px.w, view.z};
}

Ray ScreenPointToRay(const Camera& camera, Vec2 screen) {
  int sw = 0;
  int sh = 0;
  ScreenSize(sw, sh);
  const Vec4 px = PixelRect(camera, sw, sh);
  const Vec2 ndc{(screen.x - px.x) / std::max(px.z, 1.0f) * 2.0f - 1.0f,
                 (screen.y - px.y) / std::max(px.w, 1.0f) * 2.0f - 1.0f};
  const Mat4 inv = glm::inverse(ProjectionMatrix(camera, px.z / std::max(px.w, 1.0f)) * ViewMatrix(camera));
  Vec4 a = inv * Vec4(ndc, -1.0f, 1.0f);
  Vec4 b = inv * Vec4(ndc, 1.0f, 1.0f);
  a /= a.w;
  b /= b.w;
  Ray r;
  r.origin = Vec3(a);
  r.direction = glm::normalize(Vec3(b) - Vec3(a));
  return r;
}

}  // namespace engine::render
