#include "frame/QuitToAppMgr.h"

#include "chatroom/ChatRoomMgr.h"
#include "frame/ClientLog.h"
#include "scenes/SceneMgr.h"

namespace tavo {

void QuitToAppMgr::OnQuitToAppMgr() {
  ClientLog::Instance().Log("returning to the app");
  SceneMgr::Instance().SwitchToEmptyScene();
  ChatRoomMgr& chatRoom = ChatRoomMgr::Instance();
  chatRoom.m_BScnemLoaded = false;
  chatRoom.RemoveAllPlayer();
}

}  // namespace tavo
