#include "avatar/CatchFaceMgr.h"

#include "avatar_scenes/AvatarMgr.h"
#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/PlayerMgr.h"
#include "chatroom/ChatRoomMgr.h"

namespace tavo {

void CatchFaceMgr::Init() {
  CreatePlayerMgr::Instance();
  ChatRoomMgr::Instance();
  PlayerMgr::Instance();
  AvatarMgr::Instance();
}

void CatchFaceMgr::TryCatchFace(std::shared_ptr<const CatchFaceData> faceCatch) {
  if (!faceCatch) return;
  switch (SceneName.load(std::memory_order_acquire)) {
    case ESceneName::CREATEPLAYERSCENE:
      CreatePlayerMgr::Instance().TryCatchPlayerFace(std::move(faceCatch));
      break;
    case ESceneName::CHARROOMSCENE:
      ChatRoomMgr::Instance().TryCatchPlayerFace(std::move(faceCatch));
      break;
    case ESceneName::CHATPLAYER:
      PlayerMgr::Instance().TryCatchPlayerFace(std::move(faceCatch));
      break;
    case ESceneName::AVATARPLAYER:
      AvatarMgr::Instance().TryCatchPlayerFace(std::move(faceCatch));
      break;
    default:
      break;  // other scenes: dropped
  }
}

}  // namespace tavo
