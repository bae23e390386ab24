// The scene switcher's state, shared by its files: the step machine
// (SceneMgr.cpp), the scene.json fetch and checks (SceneDescription.cpp) and
// the per-scene wiring (SceneWiring.cpp). Internal to the switcher.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/game_object.h"
#include "engine/io/web_request.h"
#include "scenes/BaseScene.h"
#include "scenes/BaseSceneLoad.h"
#include "scenes/NormalClass.h"
#include "scenes/SceneMgr.h"

namespace tavo {

struct SceneMgr::Impl {
  std::shared_ptr<BaseScene> _curScene;
  std::shared_ptr<BaseScene> _preScene;
  std::shared_ptr<BaseSceneLoad> _sceneLoad;
  double _loadingStartTime = 0.0;
  // Counts switches and releases: a callback of an earlier one does nothing.
  uint64_t serial = 0;
  // scene.json is being downloaded, and the flag that stops its download.
  bool readingDescription = false;
  std::shared_ptr<engine::io::CancelFlag> descriptionCancel;
  // A later switch or a release drops the download of scene.json.
  void CancelDescription() {
    if (descriptionCancel) descriptionCancel->Cancel();
    descriptionCancel.reset();
  }
  // The new scene was asked to run the old one's exit.
  bool preSceneExitAsked = false;

  // The scenery of ProfileSceneObjShow, in the order they are switched.
  struct Scenery {
    std::string_view name;
    engine::Handle<engine::GameObject> object;
  };
  std::array<Scenery, 11> scenery = {{{"chatroom_f_01_4", {}},
                                      {"chatroom_m_01_4", {}},
                                      {"Light Probe Group", {}},
                                      {"ChatRoomPostFX Profile", {}},
                                      {"Reflection Probe", {}},
                                      {"Light", {}},
                                      {"ChatRoom_f6PostFX Profile", {}},
                                      {"chatroom_m_02_6 1", {}},
                                      {"light", {}},
                                      {"chatroom_m_01_6", {}},
                                      {"volume", {}}}};
};

// Gives a chat room scene (local or remote) its manager's calls.
void WireChatRoomScene(NormalClass& normaClass, const SceneCalls& calls, const LoadScene& loadScene);

}  // namespace tavo
