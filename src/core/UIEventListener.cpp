#include "core/UIEventListener.h"

#include <algorithm>

#include "engine/game_object.h"

namespace tavo {

UIEventListener* UIEventListener::Get(engine::GameObject* obj) {
  if (obj == nullptr || obj->Destroyed()) return nullptr;
  if (auto* existing = obj->GetComponent<UIEventListener>()) return existing;
  return obj->AddComponent<UIEventListener>();
}

void UIEventListener::AddHandler(EUIEventType type, const UIEventHandler& handler, std::any params) {
  entries_.push_back({type, handler, std::move(params)});
}

void UIEventListener::RemoveHandler(EUIEventType type, const UIEventHandler& handler) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.type == type && e.handler == handler; }),
                 entries_.end());
}

void UIEventListener::Raise(EUIEventType type) {
  // A handler may add or remove handlers: walk a copy.
  const auto entries = entries_;
  for (const Entry& e : entries) {
    if (e.type == type) e.handler(gameObject(), e.params);
  }
}

}  // namespace tavo
