// The scene switcher in state dumps.
#include "scene_state.h"

#include <string>

#include "avatar/CatchFaceMgr.h"
#include "dump.h"
#include "scenes/SceneMgr.h"

namespace tavo_host {

void RegisterSceneState() {
  RegisterStateProvider("sceneProcess", [] {
    // The name is copied into a std::string, so the JSON value owns its text.
    return nlohmann::json(std::string(tavo::ESceneProcessName(tavo::SceneMgr::Instance().SceneProcess())));
  });
  RegisterStateProvider("currentScene", [] { return nlohmann::json(tavo::SceneMgr::Instance().CurrentSceneName()); });
  // load() reads the scene value once, and the name is looked up from that one reading.
  RegisterStateProvider("faceScene", [] {
    return nlohmann::json(std::string(tavo::ESceneNameName(tavo::CatchFaceMgr::Instance().SceneName.load())));
  });
  // Name and path are copied out in the same call, so the pair in a dump belongs together.
  RegisterStateProvider("sceneAnimationBundle", [] {
    const tavo::SceneMgr& mgr = tavo::SceneMgr::Instance();
    return nlohmann::json{{"name", mgr._szAnimABName}, {"path", mgr._szAnimABPath}};
  });
}

}  // namespace tavo_host
