// The host's way in: call a method of a named scene object with one text.
//
// Component types offer methods by name (RegisterMessageMethod). SendMessage
// may be called on any thread: the call is queued and delivered on the main
// thread at the start of the next frame, after pending scene loads and before
// any Update, in the order the calls were made. Delivery finds the active
// object by name (GameObject::Find) and calls the method on each of its
// components that offers it; an unknown object or method is an error line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/component.h"

namespace engine {

using MessageMethod = std::function<void(Component&, std::string_view text)>;

// Offers `method` on components whose TypeName() is `typeName`. Main thread; a
// second registration of the same pair replaces the first.
void RegisterMessageMethod(std::string_view typeName, std::string_view method, MessageMethod call);

template <class T>
void RegisterMessageMethod(std::string_view method, void (T::*call)(std::string_view)) {
  RegisterMessageMethod(T::kTypeName, method,
                        [call](Component& c, std::string_view text) { (static_cast<T&>(c).*call)(text); });
}

// Any thread. Queues the call for the next frame.
void SendMessage(std::string_view objectName, std::string_view method, std::string_view text);

// Main thread: delivers the queued calls (the player loop calls it at the
// start of each frame). Calls queued while delivering wait for the next frame.
void DeliverSentMessages();
// Drops the queued calls (quit).
void DropSentMessages();

}  // namespace engine
