// A button: calls its listeners when a press starts and ends on it.
// Hit-testing needs a Graphic with raycastTarget on the object or a child.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {

class Button final : public Component, public IPointerClickHandler {
  ENGINE_COMPONENT(Button)

 public:
  // A button that is not interactable ignores presses.
  bool interactable = true;

  // Adds a listener; returns its id for RemoveListener.
  int AddListener(std::function<void()> listener);
  void RemoveListener(int id);
  void RemoveAllListeners();
  // Calls every listener, in the order added (what a click does).
  void Click();

  void OnPointerClick(const PointerEventData& data) override;

 private:
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int next_id_ = 1;
};

}  // namespace engine::ui
