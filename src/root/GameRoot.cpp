#include "root/GameRoot.h"

#include "avatar_scenes/AvatarMgr.h"
#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/PlayerMgr.h"
#include "avatar_scenes/PlayerModel.h"
#include "chatroom/ChatRoomMgr.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "scenes/ProfileMgr.h"
#include "scenes/SceneMgr.h"
#include "scenes/UIManager.h"

namespace tavo {

void GameRoot::Awake() {
  engine::Application::SetTargetFrameRate(kTargetFrameRate);
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

void GameRoot::Start() { ResetManagers(); }

void GameRoot::ResetManagers() {
  // Each manager joins this list, in its place, as it is built:
  //  1 panel manager, 2 scene switcher, 3 chat room, 4 avatar viewer,
  //  5 viewer player, 6 avatar creator, 7 bundles, 8 resources,
  //  9 player model, 10 quality profile.
  // 1 panel manager
  UIManager::Instance().Init();
  // 2 scene switcher
  SceneMgr::Instance().OnRelease();
  // 3 chat room
  ChatRoomMgr& chatRoom = ChatRoomMgr::Instance();
  chatRoom.m_BScnemLoaded = false;
  chatRoom.RemoveAllPlayer();
  // 4 avatar viewer
  AvatarMgr::Instance().OnRelesase();
  // 5 viewer player
  PlayerMgr::Instance().OnRelesase();
  // 6 avatar creator
  CreatePlayerMgr::Instance().OnRelease();
  // 7 bundles
  AssetBundleManager::Instance().OnRelease();
  // 8 resources
  ResourceMgr::Instance().OnRelease();
  // 9 player model
  PlayerModel::Instance().OnRelease();
  // 10 quality profile
  ProfileMgr::Instance().OnRelease();
}

}  // namespace tavo
