// The loader of every scene switch: the blank transition scene "EmptyScene",
// then the new scene's bundle through the resource manager (type 6, from the
// scene's PathURL), then the engine scene held in that bundle. The new scene
// counts as ready when the engine reports it loaded.
//
// The loader refers to its scene without owning it. Disposing it gives back
// the scene's bundle; a bundle that arrives after the loader was disposed (or
// dropped) is given back at once. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "scenes/BaseSceneLoad.h"

namespace engine {
class AsyncOperation;
}

namespace tavo {

class NormalSceneLoad final : public BaseSceneLoad, public std::enable_shared_from_this<NormalSceneLoad> {
 public:
  NormalSceneLoad() = default;
  ~NormalSceneLoad() override;

  void StartLoadingScene(BaseScene& curScene) override;
  void DisposeLoadingScene() override { _loadingScene.reset(); }
  bool IsLoadingSceneReady() override { return true; }
  float GetLoadingSceneProgress() override;
  void StartPreLoadNewScene(const std::shared_ptr<BaseScene>& curscene) override;
  // True once the engine reported the scene loaded; false before the bundle
  // arrived.
  bool IsNewSceneLoadReady() override;
  float GetNewSceneLoadProgress() override;
  void Dispose() override;

 private:
  // The bundle of `sceneName` arrived (the resource manager's callback).
  void OnSceneBundleLoaded(const std::string& sceneName);

  std::shared_ptr<engine::AsyncOperation> _sceneAsync;
  std::shared_ptr<engine::AsyncOperation> _loadingScene;
  // The scene whose bundle was requested; empty once disposed.
  std::weak_ptr<BaseScene> _curScene;
  // The name the bundle was requested under; empty when no hold is taken or
  // expected.
  std::string _requestedName;
  bool _bundleHeld = false;
  bool m_IsNewSceneLoadReady = false;
};

}  // namespace tavo
