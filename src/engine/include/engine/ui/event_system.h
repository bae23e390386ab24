// The event system: turns the frame's touches (or, without touches, the
// mouse) into pointer events on the UI elements they hit.
//
// Add one EventSystem component to a scene object that lives for the run; its
// Update reads the input of the frame (engine/input/input.h). Hit-testing
// takes the top-most element with raycastTarget under the point: canvases in
// reverse drawing order, elements in reverse hierarchy order.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

// The top-most UI element under a screen point (pixels, origin bottom-left),
// or nullptr when the point hits no UI.
GameObject* RaycastUi(Vec2 screen);

class EventSystem final : public Component {
  ENGINE_COMPONENT(EventSystem)

 public:
  void Update() override;
  void OnDisable() override;
  // True when the pointer (finger id, or -1 for the mouse) is pressed on UI.
  bool IsPointerOverUi(int pointerId) const;

 private:
  struct Press {
    int pointerId = 0;
    Vec2 pressPosition{0.0f};
    Vec2 lastPosition{0.0f};
    Handle<GameObject> target;   // the object hit
    Handle<Component> down;      // the IPointerDownHandler found
    Handle<Component> up;        // the IPointerUpHandler found
    Handle<Component> click;     // the IPointerClickHandler found
    Handle<Component> drag;      // the IDragHandler found
  };
  void Begin(int pointerId, Vec2 position);
  void Move(int pointerId, Vec2 position);
  void End(int pointerId, Vec2 position);
  Press* Find(int pointerId);
  std::vector<Press> presses_;
};

}  // namespace engine::ui
