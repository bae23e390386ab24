// The per-scene wiring: which manager's calls a scene the switcher builds
// runs, and which scene the face router feeds once its resources are in place.
#include <string>

#include "avatar/CatchFaceMgr.h"
#include "core/GlobalValue.h"
#include "scenes/NormalScene.h"
#include "scenes/SceneMgrImpl.h"

namespace tavo {
namespace {

// The face router turns to `faceScene`, then the manager's call runs.
std::function<void()> ResLoadedCall(ESceneName faceScene, const SceneCalls& calls) {
  // Both values are captured by copy, so the callback does not depend on `calls` after this
  // returns. The router is switched first, so the manager's call already runs with SceneName on
  // the new scene.
  return [faceScene, resLoaded = calls.resLoaded] {
    CatchFaceMgr::Instance().SceneName = faceScene;
    if (resLoaded != nullptr) resLoaded();
  };
}

std::function<void()> FinishCall(const SceneCalls& calls, const LoadScene& loadScene) {
  // The whole request is copied because the finish runs when the switch completes, after the
  // caller's `loadScene` may be gone.
  return [finish = calls.finish, loadScene] {
    if (finish != nullptr) finish(loadScene);
  };
}

}  // namespace

void WireChatRoomScene(NormalClass& normaClass, const SceneCalls& calls, const LoadScene& loadScene) {
  normaClass.SceneResStartCallBack = [] {};
  // Unlike ResLoadedCall, this leaves the face router's SceneName as it is.
  normaClass.ResLoaded = [resLoaded = calls.resLoaded] {
    if (resLoaded != nullptr) resLoaded();
  };
  normaClass.FinishCallBack = FinishCall(calls, loadScene);
}

void SceneMgr::SetSceneCalls(const SceneCallTable& calls) { sceneCalls = calls; }

void SceneMgr::LoadLoacalScene(const LoadScene& loadScene, const std::shared_ptr<BaseScene>&,
                               const std::shared_ptr<NormalClass>& normaClass, const SceneRes* sceneRes) {
  std::string name;
  const std::string& requested = loadScene.scene;
  if (requested == GlobalValue::CreateSceneName) {
    name = requested;
    normaClass->SceneResStartCallBack = [] {};
    normaClass->ResLoaded = ResLoadedCall(ESceneName::CREATEPLAYERSCENE, sceneCalls.createPlayer);
    normaClass->FinishCallBack = FinishCall(sceneCalls.createPlayer, loadScene);
  } else if (requested == GlobalValue::ChatPlayer) {
    name = requested;
    normaClass->ResLoaded = ResLoadedCall(ESceneName::CHATPLAYER, sceneCalls.chatPlayer);
    // The table's finish call is not wired for this scene; an empty callable stands in its place.
    normaClass->FinishCallBack = [] {};
  } else if (requested == GlobalValue::AvatarPlayer) {
    name = requested;
    normaClass->ResLoaded = ResLoadedCall(ESceneName::AVATARPLAYER, sceneCalls.avatarPlayer);
    normaClass->FinishCallBack = FinishCall(sceneCalls.avatarPlayer, loadScene);
  } else {
    // Whatever matches none of the three names above becomes a chat room, and the requested name
    // itself is not used. With `sceneRes` null or its szName empty, the name is Chatroom_f_01_4.
    name = sceneRes != nullptr && !sceneRes->szName.empty() ? sceneRes->szName
                                                             : std::string(GlobalValue::Chatroom_f_01_4);
    WireChatRoomScene(*normaClass, sceneCalls.chatRoom, loadScene);
  }
  auto scene = std::make_shared<NormalScene>(name, normaClass, "");
  // Emptied before the switch starts, so a local scene does not pick up the animation bundle left
  // by an earlier remote one.
  _szAnimABName.clear();
  _szAnimABPath.clear();
  StartSwitch(scene);
}

}  // namespace tavo
