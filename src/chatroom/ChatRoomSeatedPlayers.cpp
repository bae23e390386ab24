// The chat room's seated players: speaking volumes, the group pose, face data.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "chatroom/ChatRoomMgrImpl.h"
#include "core/EventMgr.h"

namespace tavo {
namespace {

// A decimal number written as text ("0.20"); false when it is not one.
bool ParseVolume(const std::string& text, float& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it, so an old ERANGE would otherwise
  // reject a good number.
  errno = 0;
  const float v = std::strtof(begin, &end);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  // "0.20" and "0.20 " pass; "", "0.2x", "inf" and "nan" fail, and out then keeps its value.
  if (end == begin || end == nullptr || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

using chatroom::Log;

// Builds one list of seated speakers, then uses it twice: to set the volume on each live face and
// as the payload of the speaking event. Entries without an id, or whose player is not seated, are
// dropped from both.
void ChatRoomMgr::ChatRoomSpeaking(const PlayerSpeaking& speak) {
  if (!speak.users || speak.users->empty()) return;
  std::vector<SpeakingPerson> speaking;
  for (const auto& entry : *speak.users) {
    auto id = entry.find("id");
    if (id == entry.end() || SeatedPlayer(id->second) == nullptr) continue;
    SpeakingPerson person;
    person.userID = id->second;
    auto volume = entry.find("volume");
    const std::string text = volume != entry.end() ? volume->second : std::string();
    // A missing volume arrives here as empty text, so it is logged and counts as 0 like any other
    // bad number; the speaker stays in the list.
    if (!ParseVolume(text, person.volume)) {
      Log().LogError("ChatRoomMgr: the volume of " + person.userID + " is not a number: \"" + text + "\"");
      person.volume = 0.0f;
    }
    // person is moved from here, so the log line reads the id back from the list.
    speaking.push_back(std::move(person));
    // Full-width braces: the line goes out as written.
    Log().Log("正在说话的人｛0｝", {speaking.back().userID});
  }
  // The seated faces' mouths follow the volumes; a player not listed is silent.
  for (const auto& [id, handle] : impl_->faces) {
    CatchFace* face = handle.Get();
    if (face == nullptr) continue;
    float volume = 0.0f;
    for (const SpeakingPerson& p : speaking) {
      // No break: when an id is listed twice, its last volume wins.
      if (p.userID == id) volume = p.volume;
    }
    face->SetSpeakingVolume(volume);
  }
  EventMgr::Instance().FireEvent(EEventType::CHATROOM_SPEAKINGPLAYER, std::any(speaking));
}

// The local pose is relative to the parent, so it is reset after the reparenting; the model then
// stands exactly on the point and faces its way.
void ChatRoomMgr::PutOn(Player& player, engine::Transform& point) {
  engine::Transform* model = player.transform();
  model->SetParent(&point, false);
  model->localPosition = engine::Vec3(0.0f);
  model->localRotation = engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void ChatRoomMgr::SetTitleVisible(const std::string& playerId, bool visible) {
  if (PlayerTitle* title = GetPlayerTitle(playerId)) title->SetVisible(visible);
}

// Every lookup comes before the first change, so a player without a record, or whose seat has no
// live point, keeps its place, clip and tag state.
void ChatRoomMgr::BackToSeat(const std::string& playerId) {
  Player* player = SeatedPlayer(playerId);
  const PlayerInfo* record = GetPlayerById(playerId);
  if (player == nullptr || record == nullptr) return;
  auto seat = m_SeatPointDics.find(record->seatID);
  if (seat == m_SeatPointDics.end() || !seat->second) return;
  PutOn(*player, *seat->second);
  player->PlaySeatAnimator();
  SetTitleVisible(playerId, true);
}

void ChatRoomMgr::JoinPlayPoseAnimation(const std::optional<std::vector<std::string>>& userIDs) {
  if (!userIDs) return;
  std::vector<std::string> setAside;
  // Collected before the list is replaced, since only the old list tells who was posing; these
  // players return to their seats below.
  for (const std::string& id : m_PoseUserIDsList) {
    if (std::find(userIDs->begin(), userIDs->end(), id) == userIDs->end()) setAside.push_back(id);
  }
  m_PoseUserIDsList = *userIDs;
  for (size_t i = 0; i < m_PoseUserIDsList.size(); ++i) {
    const std::string id = m_PoseUserIDsList[i];
    Player* player = SeatedPlayer(id);
    if (player == nullptr) continue;
    // The place in the list picks both point and pose, and players who are not seated still use up
    // theirs. For a, b, c with b not seated, a takes point 1 with pose 0 and c takes point 3 with
    // pose 2.
    auto point = m_PhotoPosPointDics.find(static_cast<int>(i) + 1);
    if (point != m_PhotoPosPointDics.end() && point->second) {
      PutOn(*player, *point->second);
      player->PlayPoseAnimator(static_cast<int>(i));
      SetTitleVisible(id, false);
    } else {
      Log().Log("位置不对：" + std::to_string(i));
    }
  }
  for (const std::string& id : setAside) BackToSeat(id);
  if (m_IsPhotoCamera) EventMgr::Instance().FireEvent(EEventType::CHATROOM_POSEBEGIN);
}

void ChatRoomMgr::QuitPlayPoseAnimation() {
  const std::vector<std::string> posed = m_PoseUserIDsList;
  for (const std::string& id : posed) BackToSeat(id);
  m_PoseUserIDsList.clear();
  EventMgr::Instance().FireEvent(EEventType::CHATROOM_POSEEND);
}

// Builds a new map and swaps it in whole, because the face thread may be reading the old one; its
// reference keeps that map alive until it is done. Faces that are gone get no route, so a change
// to the faces reaches that thread only after another call.
void ChatRoomMgr::PublishFaces() {
  auto routes = std::make_shared<FaceRoutes>();
  for (const auto& [id, face] : impl_->faces) {
    if (const CatchFace* f = face.Get()) routes->emplace(id, f->FaceSlot());
  }
  impl_->routes.store(std::move(routes));
}

void ChatRoomMgr::TryCatchPlayerFace(std::shared_ptr<const CatchFaceData> faceCatch) {
  if (!faceCatch) return;
  // One load serves the whole call, so a swap in between cannot invalidate the iterator.
  const std::shared_ptr<const FaceRoutes> routes = impl_->routes.load();
  if (!routes) return;
  auto it = routes->find(faceCatch->userID);
  // The lookup by userID has to come first, as the move empties faceCatch.
  if (it != routes->end()) it->second->Store(std::move(faceCatch));
}

}  // namespace tavo
