#include "engine/assets/camera.h"

#include "engine/game_object.h"

namespace engine {

Camera* Camera::Main() {
  for (Camera* c : FindObjectsOfType<Camera>()) {
    if (c->isMainCamera && c->Enabled()) return c;
  }
  return nullptr;
}

}  // namespace engine
