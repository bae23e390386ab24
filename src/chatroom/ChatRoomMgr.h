// The chat room manager: keeps the room's roster as the host reports it
// (1003), seats an avatar for each player on the scene's seat points with its
// name tag, forwards speaking volumes (1004) and face data to the seated
// players, moves a group of players to the photo points for a group pose
// (1008 / 1009), takes screenshots (1011), and sends the room's outgoing
// messages: mute (2005), close-up (2006), screenshot (2007).
//
// A record goes not loaded -> loading (LoadReadyPlayer, once the scene's
// resources are in place) -> loaded (the avatar's callback). A seated player
// is a record whose avatar has loaded and whose Player is registered.
//
// Ownership: the manager owns every player's Avatar and gives back, through
// the resource manager, the name tags it was handed; the avatars give back
// their own instances (and with them the Player and face components on the
// base model). Removing a player releases all of it at once: loads still on
// their way are given back when they arrive and touch nothing.
//
// Threads: TryCatchPlayerFace runs on the host's face thread and only reads
// the published face routes; everything else is main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/Avatar.h"
#include "avatar_scenes/Player.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "frame/MessageRecords.h"
#include "frame/Singleton.h"
#include "resources/ResourceMgr.h"

namespace engine {
class GameObject;
}

namespace tavo {

class PlayerTitle;

class ChatRoomMgr : public Singleton<ChatRoomMgr> {
 public:
  ChatRoomMgr();
  ~ChatRoomMgr() override;

  // The roster as last reported by the host.
  std::map<std::string, PlayerInfo> m_PlayerInfoDic;
  // Seated players: the Player component on each loaded avatar's base model.
  std::map<std::string, engine::Handle<Player>> m_PlayerDic;
  // One avatar per player that has started loading.
  std::map<std::string, std::unique_ptr<Avatar>> m_AvatarDic;
  // Photo (group pose) points and seat points, 1 to 6.
  std::map<int, engine::Handle<engine::Transform>> m_PhotoPosPointDics;
  std::map<int, engine::Handle<engine::Transform>> m_SeatPointDics;
  // The players of the group pose, in pose order.
  std::vector<std::string> m_PoseUserIDsList;
  // Not used.
  PlayerInfo m_SelfInfo;
  std::string m_LeaderID;
  int32_t m_SeatCount = 6;
  // The scene has a group-photo camera point.
  bool m_IsPhotoCamera = false;
  // The chat room scene's resources are in place.
  bool m_BScnemLoaded = false;
  // Not used.
  bool isGo = false;

  // Does nothing.
  void Init() override {}

  // Host message 1003: removes the players who left, stores or refreshes
  // the others, and loads the new ones once the scene is there. Only players
  // holding a seat of the room (1..m_SeatCount, not taken by a player before
  // them in the list) load an avatar; the others stay in the roster without
  // one (a loaded one is released), with one error line for the message
  // naming how many. A later roster that frees a seat loads its new holder.
  void UpdateRoom(const RoomInfo& info);
  // Sets the scene flag and starts loading every record of the roster that
  // holds a seat.
  void SceneLoadDown(bool isLoad);
  // Loads the player's avatar; seats it when it has loaded. Nothing for
  // absent `url`.
  void LoadReadyPlayer(const std::string& playerId, const std::optional<std::vector<std::string>>& url);
  void RemovPlayer(const std::string& playerId);
  void RemoveAllPlayer();
  // Leaving the room: the scene flag goes down and every player with it.
  void ExitRoom();
  void OnRelease();

  // The id must be new.
  void AddPlayer(const std::string& playerId, Player* pPlayer);
  void AddPlayerInfo(const std::string& playerId, const PlayerInfo& playerInfo);
  bool IsExistPlayerById(const std::string& playerId) const;
  // The record, or nullptr.
  PlayerInfo* GetPlayerById(const std::string& playerId);
  // The lowest seat 1..m_SeatCount that no record takes; -1 when all are taken.
  int GetEmptySeatId() const;
  // The first record on that seat, or nullptr.
  PlayerInfo* GetPlayerBySeatId(int seatId);
  // The scene object "Seat0" followed by the number, or nullptr.
  engine::GameObject* GetSeatbyNum(int num) const;
  // The number after "Seat0" in a seat's name; 0 when there is none.
  static int GetNumbySeat(std::string_view seatName);
  // Requests a scene-object template (type 1) through the resource manager.
  void loadPlayerNameNode(std::string_view resName, std::string_view abName,
                          const FinishLoadObjectHandler& finishLoadObjectHandler, std::string_view abFolderPath);
  // The seated player's clip.
  void PlayAnimation(const std::string& userId, std::string_view ani);

  // Host message 1004.
  void ChatRoomSpeaking(const PlayerSpeaking& speak);
  // Host message 1008: these players take the group pose, in this order.
  void JoinPlayPoseAnimation(const std::optional<std::vector<std::string>>& userIDs);
  // Host message 1009.
  void QuitPlayPoseAnimation();
  // Face data for one seated player (the host's face thread, or 1002).
  void TryCatchPlayerFace(std::shared_ptr<const CatchFaceData> faceCatch);

  // Tells the host the microphone was muted (true) or unmuted.
  void OnMute(bool mute);
  // Tells the host the camera moved to a player (closeup, with its id) or back.
  void UpdateFeature(bool closeup, const std::optional<std::string>& userID);
  // Host message 1011: writes fileDir + "screenshot.png" and reports it (2007).
  void ScreenShot(const std::string& fileDir);

  // The chat room scene's resources are in place (scene switcher).
  void OnResLoaded();
  // The switch to the chat room has finished (scene switcher).
  void OnLoadAllFinishCallBack();

  // The seated player whose avatar `part` belongs to (the object or one of
  // its ancestors carries that player's Player), or nullptr.
  Player* FindSeatedPlayer(const engine::GameObject* part) const;
  // The id of a seated player; empty when it is none of the room's.
  std::string GetIdByPlayer(const Player* player) const;
  // The seated player's name tag, or nullptr.
  PlayerTitle* GetPlayerTitle(const std::string& playerId) const;

 private:
  struct Impl;

  // The registered Player of the id while its object lives, else nullptr.
  Player* SeatedPlayer(const std::string& playerId) const;
  void OnAvatarLoaded(const std::string& playerId);
  // Which players of `users` hold a seat (remembered for HoldsSeat); the
  // number of the others.
  size_t TakeSeats(const std::vector<PlayerInfo>& users);
  bool HoldsSeat(const std::string& playerId) const;
  // Releases the player's avatar, Player and name tag; the record stays,
  // neither loaded nor loading.
  void DropAvatar(const std::string& playerId);
  void OnNameTagLoaded(const std::string& playerId, const ResObject& obj, const engine::Handle<Player>& owner);
  // Releases the Player and the name tag of the id and forgets both.
  void ReleasePlayer(const std::string& playerId);
  // Parents the player's model to a point, zeroing its local pose.
  static void PutOn(Player& player, engine::Transform& point);
  // Back to the seat point of its record, with the seat clip and its name tag.
  void BackToSeat(const std::string& playerId);
  void SetTitleVisible(const std::string& playerId, bool visible);
  void PublishFaces();

  std::unique_ptr<Impl> impl_;
};

}  // namespace tavo
