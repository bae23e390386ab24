// The rectangle of a UI element inside its parent's, as anchors, a pivot, a
// position and a size delta (canvas units, y up, origin at the bottom-left).
//
// The parent rectangle is that of the nearest ancestor with a RectTransform,
// or the whole canvas. The object's Transform localScale (x, y) scales the
// rectangle about its pivot; rotation is not applied (UI is axis-aligned).
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace engine::ui {

// An axis-aligned rectangle: its bottom-left corner and its size.
struct Rect {
  Vec2 min{0.0f};
  Vec2 size{0.0f};
  Vec2 Max() const { return min + size; }
  Vec2 Center() const { return min + size * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class RectTransform final : public Component {
  ENGINE_COMPONENT(RectTransform)

 public:
  // Corners of the anchor rectangle, as fractions of the parent rectangle.
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  // The point (fraction of this rectangle) that anchoredPosition places.
  Vec2 pivot{0.5f};
  // The pivot's offset from the anchor rectangle's pivot point.
  Vec2 anchoredPosition{0.0f};
  // The size beyond the anchor rectangle (the size itself with point anchors).
  Vec2 sizeDelta{100.0f, 100.0f};

  // Stretches over the whole parent rectangle.
  void StretchToParent() {
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    sizeDelta = Vec2(0.0f);
    anchoredPosition = Vec2(0.0f);
  }
  // This rectangle given the parent's, before scaling.
  Rect Compute(const Rect& parent) const;
  // This rectangle in canvas units, through the parent chain.
  Rect CanvasRect() const;
};

}  // namespace engine::ui
