// Engine-private access to scenes, objects and components for the player loop
// and the scene manager.
#pragma once

#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "update_list.h"

namespace engine {

class SceneManagerAccess {
 public:
  static std::vector<std::unique_ptr<GameObject>>& Roots(Scene& s) { return s.roots_; }
  // Moves a root object's scene (its entry moves between the scenes' roots).
  static void SetScene(GameObject& go, Scene* s) {
    go.scene_ = s;
    UpdateList::Changed();
  }
  static void SetLoaded(Scene& s, bool loaded) { s.loaded_ = loaded; }
  static void DestroyNow(GameObject& go) { go.DestroyNow(); }
};

class PlayerLoopAccess {
 public:
  static bool Started(const Component& c) { return c.started_; }
  static void MarkStarted(Component& c) { c.started_ = true; }
};

// Objects destroyed but not yet freed: kept until the end of the frame so a
// caller still inside one of their hooks is safe.
void KeepUntilEndOfFrame(std::unique_ptr<Object> object);
void FreeDestroyed();

namespace SceneManager {
// Builds the scenes requested with LoadSceneAsync; run at the start of a frame.
void ProcessPendingLoads();
// The built-in blank scene "EmptyScene" (empty_scene.cpp).
inline constexpr const char* kEmptySceneName = "EmptyScene";
void BuildEmptyScene(Scene& scene);
}  // namespace SceneManager

namespace PlayerLoop {
// Objects given to GameObject::Destroy, destroyed at the end of the frame.
std::vector<Handle<Object>>& PendingDestroy();
}  // namespace PlayerLoop

}  // namespace engine
