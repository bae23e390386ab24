// Components: behaviour attached to a scene object.
//
// Lifecycle hooks, called by the engine on the main thread:
//   Awake     once, when the component first finds its object active in the hierarchy;
//   OnEnable  each time it becomes active and enabled (after Awake the first time);
//   Start     once, before its first Update;
//   Update, LateUpdate  every frame while active and enabled;
//   OnDisable each time it stops being active and enabled;
//   OnDestroy once, when it or its object is destroyed (after OnDisable);
//   OnApplicationQuit  when the application quits.
#pragma once

#include <string_view>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return game_object_; }
  Transform* transform() const;

  // The type name shown in dumps and used in log lines.
  virtual std::string_view TypeName() const = 0;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Starts a resumable routine owned by this component: it stops when the
  // component is destroyed.
  void StartRoutine(Routine routine);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class PlayerLoopAccess;
  GameObject* game_object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_enabled_ = false;  // OnEnable delivered and OnDisable not yet
};

// Declares the type name of a component class.
#define ENGINE_COMPONENT(Name)                                  \
 public:                                                        \
  static constexpr std::string_view kTypeName = #Name;          \
  std::string_view TypeName() const override { return kTypeName; }

}  // namespace engine
