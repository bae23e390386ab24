// The engine work of a scene switch: the blank transition scene, the new
// scene's bundle and the asynchronous load of the new engine scene.
// NormalSceneLoad is the implementation. Main thread only.
#pragma once

#include <memory>

namespace tavo {

class BaseScene;

class BaseSceneLoad {
 public:
  virtual ~BaseSceneLoad() = default;

  // Starts loading the transition scene.
  virtual void StartLoadingScene(BaseScene& curScene) = 0;
  // Drops the transition load.
  virtual void DisposeLoadingScene() = 0;
  virtual bool IsLoadingSceneReady() = 0;
  virtual float GetLoadingSceneProgress() = 0;
  // Requests the scene's bundle; the engine scene loads when it arrives.
  virtual void StartPreLoadNewScene(const std::shared_ptr<BaseScene>& curscene) = 0;
  virtual bool IsNewSceneLoadReady() = 0;
  virtual float GetNewSceneLoadProgress() = 0;
  // Gives back the scene's bundle and drops the scene load.
  virtual void Dispose() = 0;
};

}  // namespace tavo
