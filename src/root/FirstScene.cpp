#include "root/FirstScene.h"

#include <string>

#include "core/DontDestroyGlobal.h"
#include "core/MainLoopScript.h"
#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "root/AppMessageHandler.h"
#include "root/GameRoot.h"
#include "root/ModuleTables.h"
#include "scenes/UIManager.h"

namespace tavo {
namespace {

void BuildFirstScene(engine::Scene&) {
  engine::GameObject::Create("GameRoot")->AddComponent<GameRoot>();
  // The host addresses this object by name; it lives for the whole run.
  // (The handler marks its object to survive scene loads.)
  engine::GameObject::Create("AppMessageHandler")->AddComponent<AppMessageHandler>();
  engine::GameObject::Create("MainLoop")->AddComponent<MainLoopScript>();

  engine::GameObject* ui_system = engine::GameObject::Create("UISystem");
  engine::GameObject* canvas = engine::GameObject::Create("Canvas", ui_system->transform());
  engine::GameObject* ui_root = engine::GameObject::Create("uiRoot", canvas->transform());
  for (std::string_view layer : kUILayers) engine::GameObject::Create(std::string(layer), ui_root->transform());
  // The panels draw through the UI camera, which each scene's main camera
  // stacks on top of itself (FindUICamera).
  auto* ui_camera = engine::GameObject::Create("cameraUI", ui_system->transform())->AddComponent<engine::Camera>();
  ui_camera->renderType = engine::CameraRenderType::Overlay;
  ui_camera->clearFlags = engine::CameraClearFlags::Depth;
  auto* ui_canvas = canvas->AddComponent<engine::ui::Canvas>();
  ui_canvas->worldCamera = ui_camera;
  ui_canvas->referenceResolution = engine::Vec2(720.0f, 1280.0f);
  // Touches reach the panels' buttons through the event system.
  ui_system->AddComponent<engine::ui::EventSystem>();
  ui_system->AddComponent<DontDestroyGlobal>();
}

}  // namespace

void RegisterBuiltInScenes() {
  FillModuleTables();
  engine::SceneManager::RegisterBuiltIn(std::string(kFirstSceneName), BuildFirstScene);
}

}  // namespace tavo
