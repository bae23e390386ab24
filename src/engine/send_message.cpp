#include "engine/send_message.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/check.h"
#include "engine/game_object.h"
#include "engine/guard.h"
#include "engine/log.h"

namespace engine {
namespace {

struct Sent {
  std::string object;
  std::string method;
  std::string text;
};

struct Queue {
  std::mutex mutex;
  std::vector<Sent> items;
};

Queue& Q() {
  static Queue q;
  return q;
}

// (type name, method) -> call. Main thread only.
std::map<std::pair<std::string, std::string>, MessageMethod, std::less<>>& Methods() {
  static std::map<std::pair<std::string, std::string>, MessageMethod, std::less<>> methods;
  return methods;
}

void Deliver(const Sent& sent) {
  GameObject* target = GameObject::Find(sent.object);
  TAVO_CHECK(target != nullptr, "SendMessage: no active object named \"" + sent.object + "\" for " + sent.method);
  bool delivered = false;
  // Copy the list: a method may add or remove components.
  std::vector<Handle<Component>> components;
  for (const auto& c : target->Components()) components.emplace_back(c.get());
  for (const Handle<Component>& h : components) {
    Component* c = h.Get();
    if (c == nullptr) continue;
    auto it = Methods().find(std::make_pair(std::string(c->TypeName()), sent.method));
    if (it == Methods().end()) continue;
    delivered = true;
    GuardReport([&] { it->second(*c, sent.text); }, [&sent](const char* what) {
      Log::Error(CaughtLine("SendMessage: " + sent.object + "." + sent.method + " failed", what, ": ", ""));
    });
  }
  if (!delivered) Log::Error("SendMessage: \"" + sent.object + "\" has no method " + sent.method);
}

}  // namespace

void RegisterMessageMethod(std::string_view typeName, std::string_view method, MessageMethod call) {
  Methods()[std::make_pair(std::string(typeName), std::string(method))] = std::move(call);
}

void SendMessage(std::string_view objectName, std::string_view method, std::string_view text) {
  Sent sent{std::string(objectName), std::string(method), std::string(text)};
  std::lock_guard lock(Q().mutex);
  Q().items.push_back(std::move(sent));
}

void DeliverSentMessages() {
  std::vector<Sent> batch;
  {
    std::lock_guard lock(Q().mutex);
    if (Q().items.empty()) return;
    batch.swap(Q().items);
  }
  for (const Sent& sent : batch) Deliver(sent);
}

void DropSentMessages() {
  std::lock_guard lock(Q().mutex);
  Q().items.clear();
}

}  // namespace engine
