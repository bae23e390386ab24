#include "engine/ui/button.h"

#include <algorithm>

namespace engine::ui {

int Button::AddListener(std::function<void()> listener) {
  listeners_.emplace_back(next_id_, std::move(listener));
  return next_id_++;
}

void Button::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Button::RemoveAllListeners() { listeners_.clear(); }

void Button::Click() {
  // A listener may add or remove listeners (or destroy the button): call a copy.
  auto copy = listeners_;
  for (auto& l : copy) {
    if (l.second) l.second();
  }
}

void Button::OnPointerClick(const PointerEventData&) {
  if (interactable && IsActiveAndEnabled()) Click();
}

}  // namespace engine::ui
