// Keeps its own object and a list of chosen scene objects alive across scene
// loads. Raises eDisable when disabled.
#pragma once

#include <vector>

#include "core/Delegate.h"
#include "engine/component.h"
#include "engine/game_object.h"

namespace tavo {

class DontDestroyGlobal final : public engine::Component {
  ENGINE_COMPONENT(DontDestroyGlobal)

 public:
  DontDestroyGlobal() = default;
  explicit DontDestroyGlobal(std::vector<engine::Handle<engine::GameObject>> objs) : m_Objs(std::move(objs)) {}

  std::vector<engine::Handle<engine::GameObject>> m_Objs;

  static inline engine::Handle<DontDestroyGlobal> Instance;
  static inline std::vector<Delegate<void()>> eDisable;

  void Awake() override;
  void OnDisable() override;
};

}  // namespace tavo
