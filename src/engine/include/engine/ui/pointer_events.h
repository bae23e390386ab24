// Pointer events delivered to UI components by the event system.
//
// A component receives an event kind by implementing its interface. Events go
// to the first handler of that kind found on the hit object or, failing that,
// on its ancestors (as far as the canvas). A press's click and drag go to the
// handlers found at the press.
#pragma once

#include "engine/math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

struct PointerEventData {
  // The touch's finger id, or -1 for the mouse.
  int pointerId = 0;
  // Screen pixels, origin bottom-left.
  Vec2 position{0.0f};
  Vec2 pressPosition{0.0f};
  Vec2 delta{0.0f};
  // The object hit at the press (may be a child of the handler's object).
  GameObject* pressTarget = nullptr;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};

// Called when a press ends over the object it started on (or its children).
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

// Called for each movement of a press, wherever the pointer is.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& data) = 0;
};

}  // namespace engine::ui
