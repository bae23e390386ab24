#include "root/ModuleTables.h"

#include "avatar/Avatar.h"
#include "avatar/CatchFaceMgr.h"
#include "avatar_scenes/AvatarMgr.h"
#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/PlayerMgr.h"
#include "chatroom/ChatRoomMgr.h"
#include "core/MainLoopScript.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "scenes/ProfileMgr.h"
#include "scenes/SceneMgr.h"

namespace tavo {
namespace {

void Fill() {
  // The loaders, bundles first, before the event queue of every frame.
  MainLoopScript::SetFrameServices({[] { AssetBundleManager::Instance().Update(); },
                                    [] { ResourceMgr::Instance().Update(); }});
  // Face data goes to the manager of the scene that shows; the instances are
  // made in this order when the router is first read.
  CatchFaceMgr::SetFaceSinks({
      {ESceneName::CREATEPLAYERSCENE, [] { CreatePlayerMgr::Instance(); },
       [](std::shared_ptr<const CatchFaceData> face) { CreatePlayerMgr::Instance().TryCatchPlayerFace(std::move(face)); }},
      {ESceneName::CHARROOMSCENE, [] { ChatRoomMgr::Instance(); },
       [](std::shared_ptr<const CatchFaceData> face) { ChatRoomMgr::Instance().TryCatchPlayerFace(std::move(face)); }},
      {ESceneName::CHATPLAYER, [] { PlayerMgr::Instance(); },
       [](std::shared_ptr<const CatchFaceData> face) { PlayerMgr::Instance().TryCatchPlayerFace(std::move(face)); }},
      {ESceneName::AVATARPLAYER, [] { AvatarMgr::Instance(); },
       [](std::shared_ptr<const CatchFaceData> face) { AvatarMgr::Instance().TryCatchPlayerFace(std::move(face)); }},
  });
  SceneCallTable scenes;
  scenes.createPlayer.finish = [](const LoadScene& loadScene) {
    CreatePlayerMgr::Instance().OnLoadAllFinishCallBack(loadScene);
  };
  scenes.chatPlayer.resLoaded = [] { PlayerMgr::Instance().OnResLoaded(); };
  scenes.avatarPlayer.resLoaded = [] { AvatarMgr::Instance().OnResLoaded(); };
  scenes.avatarPlayer.finish = [](const LoadScene& loadScene) {
    AvatarMgr::Instance().OnLoadAllFinishCallBack(loadScene);
  };
  scenes.chatRoom.resLoaded = [] { ChatRoomMgr::Instance().OnResLoaded(); };
  scenes.chatRoom.finish = [](const LoadScene&) { ChatRoomMgr::Instance().OnLoadAllFinishCallBack(); };
  SceneMgr::SetSceneCalls(scenes);
  // The render quality profile sets the skin shader's level.
  Avatar::SetSkinShaderSink([](const std::shared_ptr<engine::Shader>& shader) {
    ProfileMgr::Instance().SetSkinShader(shader);
  });
}

}  // namespace

void FillModuleTables() {
  static const bool filled = (Fill(), true);
  (void)filled;
}

}  // namespace tavo
