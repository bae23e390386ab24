#include "scenes/FindUICamera.h"

#include <algorithm>
#include <string>

#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "frame/ClientLog.h"

namespace tavo {

void FindUICamera::AddToMainCamera() {
  engine::Camera* main = engine::Camera::Main();
  if (main == nullptr) return;
  engine::GameObject* object = main->gameObject();
  if (object->GetComponent<FindUICamera>() == nullptr) object->AddComponent<FindUICamera>();
}

void FindUICamera::Awake() {
  engine::Camera* own = gameObject()->GetComponent<engine::Camera>();
  if (own == nullptr) return;
  engine::GameObject* uiObject = engine::GameObject::Find(kUICameraName);
  engine::Camera* ui = uiObject != nullptr ? uiObject->GetComponent<engine::Camera>() : nullptr;
  if (ui == nullptr) {
    ClientLog::Instance().LogWarning("FindUICamera: no UI camera \"" + std::string(kUICameraName) + "\"");
    return;
  }
  if (ui == own) return;
  auto& stack = own->cameraStack;
  stack.erase(std::remove_if(stack.begin(), stack.end(), [](const auto& c) { return !c; }), stack.end());
  if (std::find(stack.begin(), stack.end(), engine::Handle<engine::Camera>(ui)) == stack.end()) stack.push_back(ui);
}

}  // namespace tavo
