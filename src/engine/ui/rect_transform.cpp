#include "engine/ui/rect_transform.h"

#include "engine/game_object.h"
#include "engine/ui/canvas.h"

namespace engine::ui {
namespace {

// The rectangle children of `g` lay out in: the canvas for a canvas object,
// the object's own rectangle when it has one, else its parent's.
Rect ContentRect(const GameObject* g) {
  for (const GameObject* p = g; p != nullptr; p = p->Parent()) {
    if (auto* c = p->GetComponent<Canvas>()) return c->CanvasRect();
    if (auto* r = p->GetComponent<RectTransform>()) return r->CanvasRect();
  }
  return Rect{Vec2(0.0f), Vec2(static_cast<float>(UiScreenWidth()), static_cast<float>(UiScreenHeight()))};
}

}  // namespace

Rect RectTransform::Compute(const Rect& parent) const {
  const Vec2 a0 = parent.min + parent.size * anchorMin;
  const Vec2 a1 = parent.min + parent.size * anchorMax;
  const Vec2 size = (a1 - a0) + sizeDelta;
  const Vec2 pivot_pos = a0 + (a1 - a0) * pivot + anchoredPosition;
  return Rect{pivot_pos - size * pivot, size};
}

Rect RectTransform::CanvasRect() const {
  const GameObject* g = gameObject();
  if (g == nullptr) return {};
  if (auto* c = g->GetComponent<Canvas>()) return c->CanvasRect();
  Rect r = Compute(ContentRect(g->Parent()));
  const Vec3 s = transform()->localScale;
  if (s.x != 1.0f || s.y != 1.0f) {
    const Vec2 p = r.min + r.size * pivot;
    r.size *= Vec2(s.x, s.y);
    r.min = p - r.size * pivot;
  }
  return r;
}

}  // namespace engine::ui
