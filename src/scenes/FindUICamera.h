// On the scene's main camera: puts the UI camera "cameraUI" on the main
// camera's camera stack, so the panels are drawn over the 3D scene.
#pragma once

#include <string_view>

#include "engine/component.h"

namespace tavo {

class FindUICamera final : public engine::Component {
  ENGINE_COMPONENT(FindUICamera)

 public:
  static constexpr std::string_view kUICameraName = "cameraUI";

  // Makes sure the engine's main camera (if there is one) carries this
  // component.
  static void AddToMainCamera();

  // Stacks the UI camera on this object's camera, once. Without either camera
  // nothing happens (a warning when the UI camera is missing).
  void Awake() override;
};

}  // namespace tavo
