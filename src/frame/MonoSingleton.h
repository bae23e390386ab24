// Component singletons.
//
// MonoSingleton<T>::Instance() returns the cached component, else the first
// live component of type T in the scenes (without calling Init), else a new
// object "Singleton of <T>" carrying a new T whose Init is called. A second T
// created later does not replace the cached one. Quitting clears the cache.
//
// MonoSingleton1<T>::Instance() does the same search, calls Init on a found
// component, and creates an object named "AssetBundleManager" (whatever T is)
// when none exists. A newly created MonoSingleton1 component always replaces
// the cached one and calls Init.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/game_object.h"

namespace tavo {

template <class T>
class MonoSingleton : public engine::Component {
 public:
  static T& Instance() {
    if (!m_Instance) {
      m_Instance = engine::Handle<T>(engine::FindObjectOfType<T>());
      if (!m_Instance) {
        engine::GameObject* go = engine::GameObject::Create("Singleton of " + std::string(T::kTypeName));
        T* created = go->AddComponent<T>();
        m_Instance = engine::Handle<T>(created);
        created->Init();
      }
    }
    return *m_Instance.Get();
  }
  static bool HasInstance() { return static_cast<bool>(m_Instance); }
  virtual void Init() {}

  void Awake() override {
    if (!m_Instance) m_Instance = engine::Handle<T>(static_cast<T*>(this));
  }
  void OnApplicationQuit() override { m_Instance.Reset(); }

 protected:
  static inline engine::Handle<T> m_Instance;
};

template <class T>
class MonoSingleton1 : public engine::Component {
 public:
  static T& Instance() {
    if (!m_Instance) {
      T* found = engine::FindObjectOfType<T>();
      if (found == nullptr) {
        engine::GameObject* go = engine::GameObject::Create("AssetBundleManager");
        go->AddComponent<T>();  // its Awake caches it and calls Init
      } else {
        m_Instance = engine::Handle<T>(found);
        found->Init();
      }
    }
    return *m_Instance.Get();
  }
  virtual void Init() {}

  void Awake() override {
    m_Instance = engine::Handle<T>(static_cast<T*>(this));
    Init();
  }

 protected:
  static inline engine::Handle<T> m_Instance;
};

// Hosts the resumable routines of the panel manager and of bundle downloads.
class CoroutineController final : public MonoSingleton<CoroutineController> {
  ENGINE_COMPONENT(CoroutineController)
};

}  // namespace tavo
