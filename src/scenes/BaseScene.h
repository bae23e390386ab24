// A logical scene during and after a switch: its name (the engine scene's and
// its bundle's), the folder or URL its bundle comes from, the weighted progress
// of the switch, the scene manager's callbacks and the loader that does the
// engine work.
//
// The base class answers the operations a scene must provide with the error
// "需要重写"; NormalScene is the implementation every scene of the module uses.
// Ownership: the scene owns its loader (the switcher shares it while the switch
// runs); the loader only refers back to the scene. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/object.h"
#include "scenes/ESceneProcess.h"
#include "scenes/EnumUIType.h"
#include "scenes/NormalClass.h"

namespace engine {
class AsyncOperation;
}

namespace tavo {

class BaseSceneLoad;

class BaseScene {
 public:
  // `obj` may be empty (a scene without callbacks); `url` is empty for a scene
  // whose bundle is in the app package.
  BaseScene(std::string name, std::shared_ptr<NormalClass> obj, std::string url);
  virtual ~BaseScene();
  BaseScene(const BaseScene&) = delete;
  BaseScene& operator=(const BaseScene&) = delete;

  virtual EnumUIType GetLoadingType() { return EnumUIType::LOADING; }
  virtual bool IsInitDataComplete() { return false; }
  // Runs the exit of the scene being left; `callBack` moves the switch on.
  virtual void OnPreSceneExit(std::function<void()> callBack);
  virtual void OnDestroyScene();
  virtual std::string GetSceneName();
  virtual void OnSceneResStartLoad() {}
  virtual void OnSceneResLoaded() {}
  virtual void OnNewSceneLoaded();
  // The progress (0..1) of the scene's extra data.
  virtual float OnExtraDataProgress() { return _dataProgress; }
  virtual void OnFinish() {}

  // Creates this scene's loader (a NormalSceneLoad), keeps it and returns it.
  std::shared_ptr<BaseSceneLoad> CreateSceneLoad();
  const std::shared_ptr<BaseSceneLoad>& GetSceneLoad() const { return _sceneLoad; }

  void SetProgressConfig(ESceneProcess key, float percent) { _progressConfig[key] = percent; }
  // Stores the step's progress and reports the weighted total (one log line
  // per weighted step, then OnProgress of the total).
  void SetProgressValue(ESceneProcess key, float value);
  void OnProgress(float process);

  void SetActive(bool bVal) { m_IsActive = bVal; }
  bool IsActive() const { return m_IsActive; }
  void OnSceneExit() { m_IsActive = false; }
  // Disposes and drops the loader (which gives back the scene's bundle).
  void Dispose();

  // Starts the engine's asynchronous load of the scene named GetSceneName(),
  // which replaces the current engine scene.
  std::shared_ptr<engine::AsyncOperation> LoadTavoSceneAsync();
  // The extra data is complete: progress 1, then CloseLoadingPanel.
  void OnExtraDataCompleted(const std::function<void()>& callback);
  // Closes the loading panel when one is open, then runs `callback` (if any).
  void CloseLoadingPanel(const std::function<void()>& callback);

  const std::shared_ptr<NormalClass>& Data() const { return _data; }
  float DataProgress() const { return _dataProgress; }
  void SetDataProgress(float progress) { _dataProgress = progress; }
  // The weight and the last reported value of a step (0 when none).
  float ProgressConfig(ESceneProcess key) const;
  float ProgressValue(ESceneProcess key) const;

  // The loading panel while one is open.
  engine::Handle<engine::GameObject> LoadingView;
  // Folder or URL of the scene's bundle; empty: the app package.
  std::string PathURL;

 protected:
  std::string m_sceneName;
  bool m_IsActive = false;
  float _dataProgress = 0.0f;
  std::shared_ptr<BaseSceneLoad> _sceneLoad;
  std::map<ESceneProcess, float> _progressConfig;
  std::map<ESceneProcess, float> _progressValue;
  std::shared_ptr<NormalClass> _data;
};

}  // namespace tavo
