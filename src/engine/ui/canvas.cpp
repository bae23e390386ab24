#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/render/graphics.h"

namespace engine::ui {

int UiScreenWidth() {
  auto* r = render::Graphics::Current();
  return r != nullptr ? r->ScreenWidth() : 720;
}

int UiScreenHeight() {
  auto* r = render::Graphics::Current();
  return r != nullptr ? r->ScreenHeight() : 1280;
}

float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
  const float lw = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
  const float lh = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
  return std::exp2(lw + (lh - lw) * matchWidthOrHeight);
}

Rect Canvas::CanvasRect() const {
  const int w = UiScreenWidth();
  const int h = UiScreenHeight();
  const float s = ScaleFactor(w, h);
  return Rect{Vec2(0.0f), Vec2(static_cast<float>(w), static_cast<float>(h)) / s};
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
  return screen / ScaleFactor(UiScreenWidth(), UiScreenHeight());
}

Vec2 Canvas::CanvasToScreen(Vec2 canvas) const {
  return canvas * ScaleFactor(UiScreenWidth(), UiScreenHeight());
}

}  // namespace engine::ui
