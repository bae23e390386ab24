// A canvas: the root of a tree of UI elements drawn in screen space.
//
// The canvas covers the screen. Its units are pixels divided by the scale
// factor, which fits the reference resolution to the screen (matching width,
// height or between, as the design widths ask). Canvases are drawn after the
// 3D scene: one with a worldCamera after that camera and its camera stack
// (the UI camera "cameraUI" on top of the main camera), one without over
// everything; among them in increasing sortingOrder.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class Canvas final : public Component {
  ENGINE_COMPONENT(Canvas)

 public:
  // The camera whose frame the canvas is drawn into; empty: the screen overlay.
  Handle<Camera> worldCamera;
  int sortingOrder = 0;
  // The design resolution; 0 x 0 uses screen pixels as canvas units.
  Vec2 referenceResolution{0.0f};
  // 0 matches the width, 1 the height, values between blend (logarithmically).
  float matchWidthOrHeight = 0.0f;

  // Screen pixels per canvas unit for a screen of this size.
  float ScaleFactor(int screenWidth, int screenHeight) const;
  // The canvas rectangle in canvas units for the current screen.
  Rect CanvasRect() const;
  // Canvas units of a screen point (pixels, origin bottom-left) and back.
  Vec2 ScreenToCanvas(Vec2 screen) const;
  Vec2 CanvasToScreen(Vec2 canvas) const;
};

// The screen size the UI lays out for: the renderer's, or 720 x 1280 without one.
int UiScreenWidth();
int UiScreenHeight();

}  // namespace engine::ui
