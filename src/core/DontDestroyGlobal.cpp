/*
 * Publishes the component when it wakes and tells subscribers when it is disabled.
 */
#include "core/DontDestroyGlobal.h"

namespace tavo {

void DontDestroyGlobal::Awake() {
  Instance = engine::Handle<DontDestroyGlobal>(this);
  engine::GameObject::DontDestroyOnLoad(gameObject());
  for (const auto& obj : m_Objs) {
    if (obj) engine::GameObject::DontDestroyOnLoad(obj.Get());
  }
}

void DontDestroyGlobal::OnDisable() {
  // Walks a copy, so a handler may change the subscriber list.
  const auto subscribers = eDisable;
  for (const auto& handler : subscribers) handler();
}

}  // namespace tavo
