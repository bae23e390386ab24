#include "chatroom/ChatRoomMgr.h"

#include "frame/ClientLog.h"

namespace tavo {

void ChatRoomMgr::UpdateRoom(const RoomInfo& info) {
  ClientLog::Instance().Log("ChatRoomMgr.UpdateRoom " + info.roomID);
}

void ChatRoomMgr::ChatRoomSpeaking(const PlayerSpeaking& speak) {
  ClientLog::Instance().Log("ChatRoomMgr.ChatRoomSpeaking " + speak.roomID);
}

void ChatRoomMgr::JoinPlayPoseAnimation(const std::optional<std::vector<std::string>>& userIDs) {
  ClientLog::Instance().Log("ChatRoomMgr.JoinPlayPoseAnimation " + std::to_string(userIDs ? userIDs->size() : 0));
}

void ChatRoomMgr::QuitPlayPoseAnimation() { ClientLog::Instance().Log("ChatRoomMgr.QuitPlayPoseAnimation"); }

void ChatRoomMgr::ScreenShot(const std::string& fileDir) {
  ClientLog::Instance().Log("ChatRoomMgr.ScreenShot " + fileDir);
}

void ChatRoomMgr::RemoveAllPlayer() { ClientLog::Instance().Log("ChatRoomMgr.RemoveAllPlayer"); }

void ChatRoomMgr::OnResLoaded() { ClientLog::Instance().Log("ChatRoomMgr.OnResLoaded"); }

void ChatRoomMgr::OnLoadAllFinishCallBack() { ClientLog::Instance().Log("ChatRoomMgr.OnLoadAllFinishCallBack"); }

}  // namespace tavo
