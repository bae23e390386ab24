/*
 * Keeps the bookkeeping a scene switch relies on: a loader, per-step progress and the loading
 * panel. Progress flows from SetProgressValue through the weight and value maps to OnProgress,
 * which only logs the total. The loader made by CreateSceneLoad stays held until Dispose. The
 * operations that log kMustOverride do nothing else useful, so a usable scene overrides them.
 */
#include "scenes/BaseScene.h"

#include <charconv>

#include "engine/async_operation.h"
#include "engine/scene.h"
#include "frame/ClientLog.h"
#include "scenes/NormalSceneLoad.h"
#include "scenes/UIManager.h"

namespace tavo {
namespace {

constexpr std::string_view kMustOverride = "需要重写";

// The shortest text that reads back as the same float ("0.2", "1").
std::string FloatText(float value) {
  // 32 characters hold the shortest form of any float, so the conversion cannot run out of room;
  // to_chars writes no terminator, hence the explicit end pointer.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

}  // namespace

BaseScene::BaseScene(std::string name, std::shared_ptr<NormalClass> obj, std::string url)
    : PathURL(std::move(url)), m_sceneName(std::move(name)), _data(std::move(obj)) {
  _progressConfig.clear();
  SetProgressConfig(ESceneProcess::LOADLOADINGSCENE, 1.0f);
  SetProgressConfig(ESceneProcess::LOADNEWSCENE, 0.4f);
  SetProgressConfig(ESceneProcess::LOADINGNEWDATA, 0.58f);
}

BaseScene::~BaseScene() = default;

// The callback is dropped without being called, so a switch waiting for it would not move on.
void BaseScene::OnPreSceneExit(std::function<void()>) { ClientLog::Instance().LogError(kMustOverride); }

void BaseScene::OnDestroyScene() { ClientLog::Instance().LogError(kMustOverride); }

std::string BaseScene::GetSceneName() {
  ClientLog::Instance().LogError(kMustOverride);
  return {};
}

void BaseScene::OnNewSceneLoaded() { ClientLog::Instance().LogError(kMustOverride); }

std::shared_ptr<BaseSceneLoad> BaseScene::CreateSceneLoad() {
  _sceneLoad = std::make_shared<NormalSceneLoad>();
  return _sceneLoad;
}

void BaseScene::SetProgressValue(ESceneProcess key, float value) {
  _progressValue[key] = value;
  double total = 0.0;
  ClientLog& log = ClientLog::Instance();
  // Only weighted steps count, and one not yet reported adds 0: with LOADNEWSCENE alone at 0.5 the
  // total is 0.4 * 0.5 = 0.2.
  for (const auto& [step, weight] : _progressConfig) {
    const float stored = ProgressValue(step);
    total += static_cast<double>(weight) * static_cast<double>(stored);
    if (log.CanOutputLog()) {
      log.Log("setProgressValue {0} ===>  {1} ===>  {2}",
              {std::string(ESceneProcessName(step)), FloatText(stored), FloatText(weight)});
    }
  }
  OnProgress(static_cast<float>(total));
}

void BaseScene::OnProgress(float process) {
  ClientLog& log = ClientLog::Instance();
  if (log.CanOutputLog()) log.Log("process: " + FloatText(process));
}

void BaseScene::Dispose() {
  // Makes a repeated call, or one before CreateSceneLoad, harmless.
  if (!_sceneLoad) return;
  _sceneLoad->Dispose();
  _sceneLoad.reset();
}

std::shared_ptr<engine::AsyncOperation> BaseScene::LoadTavoSceneAsync() {
  return engine::SceneManager::LoadSceneAsync(GetSceneName());
}

void BaseScene::OnExtraDataCompleted(const std::function<void()>& callback) {
  // Set before the callback runs, so the callback already sees the data as complete.
  _dataProgress = 1.0f;
  CloseLoadingPanel(callback);
}

void BaseScene::CloseLoadingPanel(const std::function<void()>& callback) {
  if (LoadingView) {
    UIManager::Instance().ClosePanel(GetLoadingType());
    // Cleared before the callback, so a nested call does not close the panel twice.
    LoadingView.Reset();
  }
  if (callback) callback();
}

float BaseScene::ProgressConfig(ESceneProcess key) const {
  auto it = _progressConfig.find(key);
  return it == _progressConfig.end() ? 0.0f : it->second;
}

float BaseScene::ProgressValue(ESceneProcess key) const {
  auto it = _progressValue.find(key);
  return it == _progressValue.end() ? 0.0f : it->second;
}

}  // namespace tavo
