// What the scene managers above the switcher do as their scene comes in: the
// switcher wires each scene it builds with the calls of its manager.
//
// Thread contract: the module's root sets the table once at start-up
// (SceneMgr::SetSceneCalls), on the main thread before the first scene
// request; it does not change afterwards and is read on the main thread only.
#pragma once

#include "frame/MessageRecords.h"

namespace tavo {

struct SceneCalls {
  // The scene's resources are in place; none: nothing to do.
  void (*resLoaded)() = nullptr;
  // The switch to the scene has finished, with the host's request; none:
  // nothing to do.
  void (*finish)(const LoadScene& loadScene) = nullptr;
};

struct SceneCallTable {
  SceneCalls createPlayer;  // the avatar creator (GlobalValue::CreateSceneName)
  SceneCalls chatPlayer;    // the viewer of a room's player (GlobalValue::ChatPlayer)
  SceneCalls avatarPlayer;  // the avatar viewer (GlobalValue::AvatarPlayer)
  SceneCalls chatRoom;      // every other scene, local or remote: a chat room
};

}  // namespace tavo
