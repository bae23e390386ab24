#include "root/QuitToAppMgr.h"

#include "avatar_scenes/AvatarMgr.h"
#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/PlayerMgr.h"
#include "chatroom/ChatRoomMgr.h"
#include "engine/io/download_cancel.h"
#include "frame/ClientLog.h"
#include "scenes/SceneMgr.h"

namespace tavo {

void QuitToAppMgr::OnQuitToAppMgr() {
  ClientLog::Instance().Log("returning to the app");
  // Nothing downloading now is wanted any more: the workers are free at once
  // for what the host asks for next.
  engine::io::CancelAllDownloads();
  SceneMgr::Instance().SwitchToEmptyScene();
  ChatRoomMgr& chatRoom = ChatRoomMgr::Instance();
  chatRoom.m_BScnemLoaded = false;
  chatRoom.RemoveAllPlayer();
  // The viewers' and the creator's avatars go too: nothing the 3D content
  // loaded stays held while the host shows its own screens.
  AvatarMgr::Instance().OnRelesase();
  PlayerMgr::Instance().OnRelesase();
  CreatePlayerMgr::Instance().OnRelease();
}

}  // namespace tavo
