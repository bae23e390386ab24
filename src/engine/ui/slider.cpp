/*
 * Holds a number picked from a range, shows it by moving anchors, and takes it from the pointer.
 * Presses and drags go through SetFromScreen to SetValue, which stores the value through
 * SetValueWithoutNotify and then tells the listeners.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

float Slider::NormalizedValue() const {
  // An empty or reversed range gives 0, which also avoids dividing by zero.
  if (maxValue <= minValue) return 0.0f;
  return (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValueWithoutNotify(float v) {
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  value_ = v;
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  const float before = value_;
  SetValueWithoutNotify(v);
  // Compared after clamping: with a maximum of 10, setting 12 twice notifies at most once.
  if (value_ == before) return;
  // Listeners run from a copy, so one may add or clear listeners during the call.
  auto copy = listeners_;
  for (auto& l : copy) {
    if (l.second) l.second(value_);
  }
}

int Slider::AddListener(std::function<void(float)> listener) {
  listeners_.emplace_back(next_id_, std::move(listener));
  return next_id_++;
}

void Slider::RemoveAllListeners() { listeners_.clear(); }

void Slider::UpdateVisuals() {
  const float t = NormalizedValue();
  if (RectTransform* f = fillRect.Get()) {
    f->anchorMin = Vec2(0.0f, 0.0f);
    f->anchorMax = Vec2(t, 1.0f);
    f->sizeDelta = Vec2(0.0f);
    f->anchoredPosition = Vec2(0.0f);
  }
  if (RectTransform* h = handleRect.Get()) {
    // Only the anchors and position are set, so the handle keeps its own sizeDelta.
    h->anchorMin = Vec2(t, 0.0f);
    h->anchorMax = Vec2(t, 1.0f);
    h->anchoredPosition = Vec2(0.0f);
  }
}

void Slider::SetFromScreen(Vec2 screen) {
  if (!interactable || !IsActiveAndEnabled()) return;
  const auto* rt = gameObject()->GetComponent<RectTransform>();
  if (rt == nullptr) return;
  // Screen pixels to canvas units of the canvas this slider sits in.
  const Canvas* canvas = nullptr;
  for (GameObject* p = gameObject(); p != nullptr && canvas == nullptr; p = p->Parent()) {
    canvas = p->GetComponent<Canvas>();
  }
  const Vec2 point = canvas != nullptr ? canvas->ScreenToCanvas(screen) : screen;
  const Rect r = rt->CanvasRect();
  if (r.size.x <= 0.0f) return;
  // On a track from x 100 with width 200, a point at 150 gives 0.25; points beyond the ends stop
  // at 0 or 1.
  const float t = std::clamp((point.x - r.min.x) / r.size.x, 0.0f, 1.0f);
  SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(const PointerEventData& data) { SetFromScreen(data.position); }
void Slider::OnDrag(const PointerEventData& data) { SetFromScreen(data.position); }

}  // namespace engine::ui
