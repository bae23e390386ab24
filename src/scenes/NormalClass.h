// The scene manager's callbacks that a scene runs during its switch. Each is
// optional; an empty one is skipped.
#pragma once

#include <functional>

namespace tavo {

struct NormalClass {
  // The scene's resources are in place (its engine scene is loaded).
  std::function<void()> ResLoaded;
  // The switch to the scene has finished.
  std::function<void()> FinishCallBack;
  // The scene's resources start loading.
  std::function<void()> SceneResStartCallBack;
};

}  // namespace tavo
