// The pointer-event listener of a scene object: handlers per event kind, each
// called with the event's data and the parameters given when it was added.
#pragma once

#include <any>
#include <vector>

#include "core/Delegate.h"
#include "engine/component.h"
#include "engine/ui/pointer_events.h"

namespace tavo {

enum class EUIEventType { Click, Down, Up, Drag };

// Takes the object the event happened on and the parameters of AddHandler.
using UIEventHandler = Delegate<void(engine::GameObject*, std::any)>;

class UIEventListener final : public engine::Component,
                              public engine::ui::IPointerClickHandler,
                              public engine::ui::IPointerDownHandler,
                              public engine::ui::IPointerUpHandler,
                              public engine::ui::IDragHandler {
  ENGINE_COMPONENT(UIEventListener)

 public:
  // The listener of `obj`, added when it has none.
  static UIEventListener* Get(engine::GameObject* obj);

  void AddHandler(EUIEventType type, const UIEventHandler& handler, std::any params);
  void RemoveHandler(EUIEventType type, const UIEventHandler& handler);

  void OnPointerClick(const engine::ui::PointerEventData&) override { Raise(EUIEventType::Click); }
  void OnPointerDown(const engine::ui::PointerEventData&) override { Raise(EUIEventType::Down); }
  void OnPointerUp(const engine::ui::PointerEventData&) override { Raise(EUIEventType::Up); }
  void OnDrag(const engine::ui::PointerEventData&) override { Raise(EUIEventType::Drag); }

 private:
  struct Entry {
    EUIEventType type;
    UIEventHandler handler;
    std::any params;
  };
  void Raise(EUIEventType type);
  std::vector<Entry> entries_;
};

}  // namespace tavo
