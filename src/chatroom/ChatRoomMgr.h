// The chat room manager: roster, speaking, group poses and screenshots.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/MessageRecords.h"
#include "frame/Singleton.h"

namespace tavo {

class ChatRoomMgr : public Singleton<ChatRoomMgr> {
 public:
  // The chat room scene's resources are in place.
  bool m_BScnemLoaded = false;

  // Host message 1003: the room's roster.
  void UpdateRoom(const RoomInfo& info);
  // Host message 1004: who is speaking, and how loudly.
  void ChatRoomSpeaking(const PlayerSpeaking& speak);
  // Host message 1008: these players take the group pose, in this order.
  void JoinPlayPoseAnimation(const std::optional<std::vector<std::string>>& userIDs);
  // Host message 1009: the group pose ends.
  void QuitPlayPoseAnimation();
  // Host message 1011: a screenshot into the folder `fileDir`.
  void ScreenShot(const std::string& fileDir);
  // Removes every player of the room.
  void RemoveAllPlayer();
  // The chat room scene's resources are in place (scene switcher).
  void OnResLoaded();
  // The switch to the chat room has finished (scene switcher).
  void OnLoadAllFinishCallBack();
};

}  // namespace tavo
