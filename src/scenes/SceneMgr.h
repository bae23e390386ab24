// The scene switcher: turns a host request to load a scene (message 1000)
// into a staged switch from the current scene to the next, one step per frame
// (ESceneProcess), logging every step; returns to the blank scene when the
// host leaves the feature; shows or hides the chat room's scenery (message
// 1012).
//
// A scene delivered as a folder or URL is described by its scene.json: read
// from a local folder at once, or downloaded from an http(s) URL (the switch
// starts when it arrives; meanwhile further requests are refused as during a
// switch). A description that cannot be read, is not JSON, or names its
// bundles with a path (a separator, "..", a scheme) is refused with an error
// line and the switcher stays idle.
//
// Each scene it builds runs the calls of its manager from the table the
// module's root sets at start-up (SceneCalls.h).
//
// Ownership: the switcher holds the current scene and, during a switch, the
// scene being left and the loader; each scene owns its loader. Main thread
// only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/MessageRecords.h"
#include "frame/Singleton.h"
#include "scenes/ESceneProcess.h"
#include "scenes/SceneCalls.h"
#include "scenes/SceneRes.h"

namespace tavo {

class BaseScene;
class BaseSceneLoad;
struct NormalClass;

class SceneMgr : public Singleton<SceneMgr> {
 public:
  SceneMgr();
  ~SceneMgr() override;

  // The scene managers' calls (SceneCalls.h): set once by the module's root.
  static void SetSceneCalls(const SceneCallTable& calls);

  // Host message 1000: starts a switch, or refuses it with an error line.
  void SwitchScene(const LoadScene& loadScene);
  // Builds one of the module's own scenes by `loadScene.scene` and starts the
  // switch. `baseScene` is not used; `sceneRes` is null when no scene.json was
  // read.
  void LoadLoacalScene(const LoadScene& loadScene, const std::shared_ptr<BaseScene>& baseScene,
                       const std::shared_ptr<NormalClass>& normaClass, const SceneRes* sceneRes);
  // One step of the running switch (a Realtime handler of the main loop while
  // a switch runs); `time` is not used.
  void Update(float time);
  // Completes the switch: the scene's data is complete, its loading panel
  // closes, the switcher is idle again and the scene's finish runs (the host
  // hears 2003).
  void FinishCallBack();
  // "Scene Loading: <step - 1>  <seconds since the switch began>  <frame>".
  void PrintSceneLoading(ESceneProcess step);
  // Host leaving the feature: a switch still running stops at once (the
  // switcher is released), the blank scene "EmptyScene" replaces the current
  // one, then every panel closes and the switcher is released again.
  void SwitchToEmptyScene();
  // Host message 1012: shows or hides the scenery objects of a chat room.
  void ProfileSceneObjShow(bool show);
  // The text of the file a host path or file URL names (percent-decoded,
  // "file://" removed); nothing, with an error line naming the path, when it
  // cannot be read.
  std::optional<std::string> StreamReaderJsonFromPath(std::string_view url);
  // Percent-decodes until the text no longer changes.
  static std::string DecodeUrlString(std::string_view url);
  // Back to idle with nothing held: stops the steps, gives back the bundles
  // of the current and previous scenes and the scene shader of the profile.
  void OnRelease();

  ESceneProcess SceneProcess() const { return m_SceneProcess; }
  // The current scene's name; empty when there is none.
  std::string CurrentSceneName() const;
  const std::shared_ptr<BaseScene>& CurrentScene() const;

  // The animation bundle that came with a remote scene, and the folder it
  // loads from; both empty otherwise.
  std::string _szAnimABName;
  std::string _szAnimABPath;

 private:
  struct Impl;
  // Starts the switch to `scene` unless it is the current one.
  void StartSwitch(const std::shared_ptr<BaseScene>& scene);
  // The rest of SwitchScene once scene.json's text is there.
  void ContinueWithDescription(const LoadScene& loadScene, const std::shared_ptr<NormalClass>& normaClass,
                               const std::string& location, const std::string& text);

  static inline SceneCallTable sceneCalls;
  ESceneProcess m_SceneProcess = ESceneProcess::UNKNOWN;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavo
