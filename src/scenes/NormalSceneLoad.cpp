#include "scenes/NormalSceneLoad.h"

#include "engine/async_operation.h"
#include "engine/scene.h"
#include "resources/ResourceMgr.h"
#include "scenes/BaseScene.h"
#include "scenes/FindUICamera.h"

namespace tavo {
namespace {
constexpr std::string_view kTransitionScene = "EmptyScene";
}

NormalSceneLoad::~NormalSceneLoad() = default;

void NormalSceneLoad::StartLoadingScene(BaseScene&) {
  _loadingScene = engine::SceneManager::LoadSceneAsync(kTransitionScene);
}

float NormalSceneLoad::GetLoadingSceneProgress() { return _loadingScene ? _loadingScene->Progress() : 0.0f; }

void NormalSceneLoad::StartPreLoadNewScene(const std::shared_ptr<BaseScene>& curscene) {
  _curScene = curscene;
  _requestedName = curscene->GetSceneName();
  std::weak_ptr<NormalSceneLoad> weak = weak_from_this();
  const std::string name = _requestedName;
  ResourceMgr::Instance().LoadResourceAsync(
      name, TypeInts::Scene,
      FinishLoadObjectHandler::FromCallable([weak, name](ResObject, const ParamData*) {
        if (auto self = weak.lock()) {
          self->OnSceneBundleLoaded(name);
        } else {
          // The loader is gone: nobody will give this hold back.
          ResourceMgr::Instance().UnLoadAssetBundle(name);
        }
      }),
      {}, curscene->PathURL);
}

void NormalSceneLoad::OnSceneBundleLoaded(const std::string& sceneName) {
  std::shared_ptr<BaseScene> scene = _curScene.lock();
  if (!scene || _requestedName != sceneName || _bundleHeld) {
    // Disposed meanwhile: the late bundle is given back at once.
    ResourceMgr::Instance().UnLoadAssetBundle(sceneName);
    return;
  }
  _bundleHeld = true;
  _sceneAsync = scene->LoadTavoSceneAsync();
  std::weak_ptr<NormalSceneLoad> weak = weak_from_this();
  _sceneAsync->OnCompleted([weak](engine::AsyncOperation&) {
    auto self = weak.lock();
    if (!self) return;
    FindUICamera::AddToMainCamera();
    self->m_IsNewSceneLoadReady = true;
  });
}

bool NormalSceneLoad::IsNewSceneLoadReady() {
  return m_IsNewSceneLoadReady || (_sceneAsync && _sceneAsync->IsDone());
}

float NormalSceneLoad::GetNewSceneLoadProgress() { return _sceneAsync ? _sceneAsync->Progress() : 0.0f; }

void NormalSceneLoad::Dispose() {
  if (!_requestedName.empty()) {
    if (_bundleHeld) ResourceMgr::Instance().UnLoadAssetBundle(_requestedName);
    _requestedName.clear();
    _bundleHeld = false;
  }
  _curScene.reset();
  _sceneAsync.reset();
}

}  // namespace tavo
