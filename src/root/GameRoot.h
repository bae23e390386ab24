// The application root: fixes the frame rate and, before its first frame,
// brings every manager back to its empty state in a fixed order.
#pragma once

#include "engine/component.h"

namespace tavo {

class GameRoot final : public engine::Component {
  ENGINE_COMPONENT(GameRoot)

 public:
  static constexpr int kTargetFrameRate = 30;

  void Awake() override;
  void Start() override;

  // The start-up reset, in its fixed order.
  static void ResetManagers();
};

}  // namespace tavo
