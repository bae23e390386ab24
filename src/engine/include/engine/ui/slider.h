// A horizontal slider: a value between minValue and maxValue set by pressing
// or dragging along its rectangle (left is minValue).
//
// fillRect, when set, is stretched from the left to the value; handleRect,
// when set, is placed at the value. Listeners hear every change of value.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

class Slider final : public Component, public IPointerDownHandler, public IDragHandler {
  ENGINE_COMPONENT(Slider)

 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  bool interactable = true;
  Handle<RectTransform> fillRect;
  Handle<RectTransform> handleRect;

  float value() const { return value_; }
  // Clamps (and rounds with wholeNumbers), updates the visuals and, when the
  // value changed, calls the listeners.
  void SetValue(float v);
  // Sets the value without calling the listeners.
  void SetValueWithoutNotify(float v);
  // The value as a fraction of the range (0..1).
  float NormalizedValue() const;

  int AddListener(std::function<void(float)> listener);
  void RemoveAllListeners();

  void OnPointerDown(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;

 private:
  void SetFromScreen(Vec2 screen);
  void UpdateVisuals();
  float value_ = 0.0f;
  std::vector<std::pair<int, std::function<void(float)>>> listeners_;
  int next_id_ = 1;
};

}  // namespace engine::ui
