// The blank scene: what is shown between two scenes and after the host leaves
// a feature. It holds only a main camera that clears the frame to black, so
// the UI drawn with it (its camera stack) stays visible.
#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "scene_internal.h"

namespace engine::SceneManager {

void BuildEmptyScene(Scene&) {
  GameObject* object = GameObject::Create("Main Camera");
  Camera* camera = object->AddComponent<Camera>();
  camera->isMainCamera = true;
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace engine::SceneManager
