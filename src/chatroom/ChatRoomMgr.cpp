/*
 * Keeps the players of a chat room in step with the roster the host sends: who is listed, who
 * holds a seat, and whose avatar, face and name tag exist. UpdateRoom stores the records, lets
 * TakeSeats choose the seat holders and starts loads through LoadReadyPlayer once the scene is in;
 * SceneLoadDown starts those that had to wait. Loading ends in OnAvatarLoaded, which seats the
 * Player and requests the tag that OnNameTagLoaded attaches. Both look the player up again by id,
 * because the roster may have changed meanwhile. Records, Players, avatars, tags and faces sit in
 * separate maps under the same id.
 */
#include "chatroom/ChatRoomMgr.h"

#include <algorithm>
#include <set>

#include "chatroom/ChatRoomMgrImpl.h"
#include "engine/game_object.h"

namespace tavo {

using chatroom::kSeatPrefix;
using chatroom::Log;
using chatroom::Numbered;

ChatRoomMgr::ChatRoomMgr() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs it to delete the object.
ChatRoomMgr::~ChatRoomMgr() = default;

void ChatRoomMgr::UpdateRoom(const RoomInfo& info) {
  // No user list means no news and leaves the room alone; an empty list removes everyone.
  if (!info.users) return;
  const std::vector<PlayerInfo>& users = *info.users;
  // The ids are copied and removed in a second pass, since RemovPlayer erases from the map this
  // loop walks through.
  std::vector<std::string> gone;
  for (const auto& entry : m_PlayerInfoDic) {
    // A named copy: clang 14 cannot capture a structured binding.
    const std::string& id = entry.first;
    const bool listed = std::any_of(users.begin(), users.end(), [&](const PlayerInfo& u) { return u.id == id; });
    if (!listed) gone.push_back(id);
  }
  for (const std::string& id : gone) RemovPlayer(id);

  // The room has m_SeatCount seats: only a player holding one of them (first
  // in the list on it) gets an avatar, the others stay in the roster without.
  const size_t leftOut = TakeSeats(users);
  if (leftOut > 0) {
    Log().LogError("ChatRoomMgr: " + std::to_string(leftOut) + " of the " + std::to_string(users.size()) +
                   " players of the roster hold no free seat of the room's " + std::to_string(m_SeatCount) +
                   " and get no avatar");
  }

  for (const PlayerInfo& user : users) {
    auto it = m_PlayerInfoDic.find(user.id);
    int32_t oldSeat = 0;
    if (it != m_PlayerInfoDic.end()) {
      // Only the host's fields are taken over. isLoaded and isLoading stay, so a repeated roster
      // does not load a present avatar again.
      PlayerInfo& stored = it->second;
      oldSeat = stored.seatID;
      stored.name = user.name;
      stored.id = user.id;
      stored.assetURLs = user.assetURLs;
      stored.seatID = user.seatID;
      stored.gender = user.gender;
      stored.material = user.material;
      stored.decorationURL = user.decorationURL;
    } else {
      // The loading flags are this manager's own: a new record starts with neither.
      PlayerInfo fresh = user;
      fresh.isLoaded = false;
      fresh.isLoading = false;
      it = m_PlayerInfoDic.emplace(user.id, std::move(fresh)).first;
      // A new record has no earlier seat; taking its own keeps it from counting as moved below.
      oldSeat = it->second.seatID;
    }
    const PlayerInfo& record = it->second;
    if (!HoldsSeat(record.id)) {
      // It lost its seat to a player before it in the list, or never had one.
      if (record.isLoaded || record.isLoading) DropAvatar(record.id);
      continue;
    }
    // A player still loading gets neither branch. Its record already has the new seat, and
    // OnAvatarLoaded reads the seat from there when the load ends.
    if (m_BScnemLoaded && !record.isLoaded && !record.isLoading) {
      LoadReadyPlayer(record.id, record.assetURLs);
    } else if (record.isLoaded) {
      Player* player = SeatedPlayer(record.id);
      // isLoaded can be true without a Player, for instance after an avatar that came without a
      // model.
      if (player == nullptr) continue;
      player->SetPlayerInfo(record);
      if (PlayerTitle* title = GetPlayerTitle(record.id)) title->SetPlayerInfo(record);
      // A player moved to another seat sits down there (unless it is posing).
      const bool posing = std::find(m_PoseUserIDsList.begin(), m_PoseUserIDsList.end(), record.id) !=
                          m_PoseUserIDsList.end();
      if (record.seatID != oldSeat && !posing) BackToSeat(record.id);
    }
  }
}

// Rebuilds the seat holders from the list alone, in list order, and returns how many players got
// no seat. With A and B both on seat 2 and C on seat 0, A holds the seat and the result is 2.
size_t ChatRoomMgr::TakeSeats(const std::vector<PlayerInfo>& users) {
  std::set<int32_t> taken;
  impl_->seatHolders.clear();
  size_t leftOut = 0;
  std::set<std::string_view> seen;
  for (const PlayerInfo& user : users) {
    if (!seen.insert(user.id).second) continue;  // listed twice: the first entry counts
    // The range is tested before the insert, so an invalid seat number does not enter the taken
    // set.
    if (user.seatID >= 1 && user.seatID <= m_SeatCount && taken.insert(user.seatID).second) {
      impl_->seatHolders.insert(user.id);
    } else {
      ++leftOut;
    }
  }
  return leftOut;
}

bool ChatRoomMgr::HoldsSeat(const std::string& playerId) const { return impl_->seatHolders.count(playerId) != 0; }

// Takes away what is shown of a player but leaves the record, if there is one. With both flags
// cleared, a later roster that gives the player a seat loads the avatar afresh.
void ChatRoomMgr::DropAvatar(const std::string& playerId) {
  ReleasePlayer(playerId);
  auto a = m_AvatarDic.find(playerId);
  if (a != m_AvatarDic.end()) {
    a->second->OnRelease();
    m_AvatarDic.erase(a);
  }
  if (PlayerInfo* record = GetPlayerById(playerId)) {
    record->isLoaded = false;
    record->isLoading = false;
  }
}

// UpdateRoom starts no load before this flag is true, so seat holders listed earlier get their
// avatar from here.
void ChatRoomMgr::SceneLoadDown(bool isLoad) {
  m_BScnemLoaded = isLoad;
  // Copied: loading may change the records.
  std::vector<std::pair<std::string, std::optional<std::vector<std::string>>>> all;
  for (const auto& [id, record] : m_PlayerInfoDic) {
    if (HoldsSeat(id)) all.emplace_back(id, record.assetURLs);
  }
  for (const auto& [id, urls] : all) LoadReadyPlayer(id, urls);
}

void ChatRoomMgr::LoadReadyPlayer(const std::string& playerId, const std::optional<std::vector<std::string>>& url) {
  if (!url) return;
  PlayerInfo* record = GetPlayerById(playerId);
  if (record == nullptr) return;
  // Set before LoadModel: if the load finished within that call, OnAvatarLoaded would clear the
  // flag, and setting it afterwards would leave the player loading for good.
  record->isLoading = true;
  // A new load replaces the model: the old Player and name tag go with it.
  if (m_PlayerDic.count(playerId) != 0) ReleasePlayer(playerId);
  // An Avatar already present is used again for the new model, so there is one per player.
  std::unique_ptr<Avatar>& avatar = m_AvatarDic[playerId];
  if (!avatar) avatar = std::make_unique<Avatar>();
  ParamData paramData;
  paramData.sParam = playerId;
  const auto callback = AvatarLoadFinishCallBack::FromCallable([this](const ParamData* p) {
    if (p != nullptr) OnAvatarLoaded(p->sParam);
  });
  // The URLs in the record come first, being the latest from the roster; the argument serves when
  // the record has none.
  const std::vector<std::string>* urls = record->assetURLs ? &*record->assetURLs : &*url;
  avatar->LoadModel(urls, record->material, record->decorationURL, callback, &paramData);
}

// Runs when a load ends, by which time the player may have left or lost its seat. In either case
// no Player is added.
void ChatRoomMgr::OnAvatarLoaded(const std::string& playerId) {
  auto av = m_AvatarDic.find(playerId);
  Avatar* avatar = av != m_AvatarDic.end() ? av->second.get() : nullptr;
  if (!IsExistPlayerById(playerId)) {
    // Left the room meanwhile. The avatar is released, not destroyed: its
    // own code is still running below this call.
    if (m_PlayerDic.count(playerId) != 0) ReleasePlayer(playerId);
    if (avatar != nullptr) avatar->OnRelease();
    return;
  }
  if (avatar == nullptr) return;  // it lost its seat meanwhile: the avatar is gone
  PlayerInfo& record = m_PlayerInfoDic[playerId];
  // Set even if the model turns out to be missing below, so the next roster does not start the
  // same load again.
  record.isLoaded = true;
  record.isLoading = false;
  engine::GameObject* model = avatar != nullptr ? avatar->_baseModel.Get() : nullptr;
  if (model == nullptr) {
    Log().LogError("ChatRoomMgr: the avatar of " + playerId + " has no model");
    return;
  }
  Player* player = model->GetComponent<Player>();
  if (player == nullptr) player = model->AddComponent<Player>();
  // A second finish for a player whose Player is still alive must not add another face or request
  // another tag.
  if (SeatedPlayer(playerId) != nullptr) return;
  // The entry has to go first, since AddPlayer refuses an id that is present. The old tag and face
  // go with it.
  if (m_PlayerDic.count(playerId) != 0) ReleasePlayer(playerId);  // its object is gone

  AddPlayer(playerId, player);
  CatchFace* face = model->GetComponent<CatchFace>();
  if (face == nullptr) face = model->AddComponent<CatchFace>();
  face->SetLifeSeed(playerId);
  impl_->faces[playerId] = face;
  // PublishFaces follows each change of the faces map in this file, so that its readers do not
  // keep a face that was taken out.
  PublishFaces();
  player->SetPlayerInfo(record);

  // Remembers which Player the tag is for. The id alone would not do: the same player may have
  // been loaded anew by the time the tag arrives.
  const engine::Handle<Player> owner(player);
  loadPlayerNameNode(PlayerTitle::kTemplateName, {},
                     FinishLoadObjectHandler::FromCallable([this, playerId, owner](ResObject obj, const ParamData*) {
                       OnNameTagLoaded(playerId, obj, owner);
                     }),
                     {});

  auto seat = m_SeatPointDics.find(record.seatID);
  // A seat without a known point leaves the model where it is; the seat animation plays all the
  // same.
  if (seat != m_SeatPointDics.end() && seat->second) PutOn(*player, *seat->second);
  player->PlaySeatAnimator();
}

void ChatRoomMgr::OnNameTagLoaded(const std::string& playerId, const ResObject& obj,
                                  const engine::Handle<Player>& owner) {
  engine::GameObject* tag = obj.gameObject();
  Player* player = SeatedPlayer(playerId);
  // A tag for a player that left (or was loaded anew since) is not wanted.
  if (tag == nullptr || player == nullptr || player != owner.Get() || impl_->tags.count(playerId) != 0) {
    ResourceMgr::Instance().UnLoadResource(obj, TypeInts::GameObject);
    return;
  }
  engine::GameObject* canvas = engine::GameObject::Find(PlayerTitle::kCanvasName);
  if (canvas == nullptr) {
    Log().LogError("ChatRoomMgr: no " + std::string(PlayerTitle::kCanvasName) + " for the name tag of " + playerId);
    ResourceMgr::Instance().UnLoadResource(obj, TypeInts::GameObject);
    return;
  }
  tag->transform()->SetParent(canvas->transform(), false);
  PlayerTitle* title = tag->GetComponent<PlayerTitle>();
  if (title == nullptr) title = tag->AddComponent<PlayerTitle>();
  title->SetPlayer(player->gameObject(), m_PlayerInfoDic[playerId]);
  // The resource is kept beside the title because ReleasePlayer needs it to unload the tag.
  impl_->tags[playerId] = Impl::NameTag{obj, title};
}

// Removes Player, name tag and face, each looked up on its own, so it also works when only some of
// them exist. The record and the Avatar are left alone, which lets LoadReadyPlayer use it before a
// new load.
void ChatRoomMgr::ReleasePlayer(const std::string& playerId) {
  auto p = m_PlayerDic.find(playerId);
  if (p != m_PlayerDic.end()) {
    // The object behind the handle may be gone already; the entry is erased in either case.
    if (Player* player = p->second.Get()) player->OnRelease();
    m_PlayerDic.erase(p);
  }
  auto t = impl_->tags.find(playerId);
  if (t != impl_->tags.end()) {
    // Copied out first, because erasing the entry destroys the original. The tag has left the map
    // before its resource is unloaded.
    const ResObject handOut = t->second.handOut;
    impl_->tags.erase(t);
    ResourceMgr::Instance().UnLoadResource(handOut, TypeInts::GameObject);
  }
  if (impl_->faces.erase(playerId) != 0) PublishFaces();
}

void ChatRoomMgr::RemovPlayer(const std::string& playerId) {
  // With the record gone first, a load that still finishes finds no player and shows nothing.
  m_PlayerInfoDic.erase(playerId);
  impl_->seatHolders.erase(playerId);
  DropAvatar(playerId);
}

void ChatRoomMgr::RemoveAllPlayer() {
  m_PlayerInfoDic.clear();
  impl_->seatHolders.clear();
  // Nobody is left to pose: a later room must not take its players for posing.
  m_PoseUserIDsList.clear();
  // Ids are collected before releasing, as ReleasePlayer erases from both maps. An id found in
  // both appears twice, and its second release finds nothing to do.
  std::vector<std::string> seated;
  for (const auto& [id, player] : m_PlayerDic) seated.push_back(id);
  for (const auto& [id, tag] : impl_->tags) seated.push_back(id);
  for (const std::string& id : seated) ReleasePlayer(id);
  for (auto& [id, avatar] : m_AvatarDic) avatar->OnRelease();
  m_PlayerDic.clear();
  m_AvatarDic.clear();
  impl_->faces.clear();
  PublishFaces();
}

void ChatRoomMgr::ExitRoom() {
  // Cleared so that a roster for the next room waits for SceneLoadDown before it loads avatars.
  m_BScnemLoaded = false;
  RemoveAllPlayer();
}

void ChatRoomMgr::OnRelease() {
  m_BScnemLoaded = false;
  RemoveAllPlayer();
}

// Keeps the entry already present; to replace a Player, ReleasePlayer has to come first.
void ChatRoomMgr::AddPlayer(const std::string& playerId, Player* pPlayer) {
  if (m_PlayerDic.count(playerId) != 0) {
    Log().LogError("ChatRoomMgr.AddPlayer: " + playerId + " is there already");
    return;
  }
  m_PlayerDic.emplace(playerId, pPlayer);
}

void ChatRoomMgr::AddPlayerInfo(const std::string& playerId, const PlayerInfo& playerInfo) {
  if (m_PlayerInfoDic.count(playerId) != 0) {
    Log().LogError("ChatRoomMgr.AddPlayerInfo: " + playerId + " is there already");
    return;
  }
  // Stored as given, loading flags included, whereas UpdateRoom clears them for a new record.
  m_PlayerInfoDic.emplace(playerId, playerInfo);
}

bool ChatRoomMgr::IsExistPlayerById(const std::string& playerId) const {
  return m_PlayerInfoDic.count(playerId) != 0;
}

// Gives a pointer into the roster, not a copy, so changes through it change the record. Null for
// an unknown id.
PlayerInfo* ChatRoomMgr::GetPlayerById(const std::string& playerId) {
  auto it = m_PlayerInfoDic.find(playerId);
  return it != m_PlayerInfoDic.end() ? &it->second : nullptr;
}

// Looks at the seats in the records, not at the seat holders. With seats 1 and 3 in use it gives
// 2; with none free, -1.
int ChatRoomMgr::GetEmptySeatId() const {
  for (int seat = 1; seat <= m_SeatCount; ++seat) {
    const bool taken = std::any_of(m_PlayerInfoDic.begin(), m_PlayerInfoDic.end(),
                                   [seat](const auto& entry) { return entry.second.seatID == seat; });
    if (!taken) return seat;
  }
  return -1;
}

// Two records may name the same seat, since a player left without a seat keeps its number; the
// first one in the map's order is returned.
PlayerInfo* ChatRoomMgr::GetPlayerBySeatId(int seatId) {
  for (auto& [id, record] : m_PlayerInfoDic) {
    if (record.seatID == seatId) return &record;
  }
  return nullptr;
}

engine::GameObject* ChatRoomMgr::GetSeatbyNum(int num) const {
  return engine::GameObject::Find(Numbered(kSeatPrefix, num));
}

// Reads the number behind the seat prefix: " 12 " gives 12 and "-3" gives -3, while "4a" gives 0.
// A result of 0 can mean both a missing number and a real zero.
int ChatRoomMgr::GetNumbySeat(std::string_view seatName) {
  const size_t at = seatName.find(kSeatPrefix);
  if (at == std::string_view::npos) return 0;
  std::string_view rest = seatName.substr(at + kSeatPrefix.size());
  // The text after the prefix, up to a further occurrence of it.
  rest = rest.substr(0, rest.find(kSeatPrefix));
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // Nine digits at most, sign not counted: 999999999 still fits a 32-bit int, so the sum below
  // cannot overflow.
  if (rest.empty() || rest.size() > 9) return 0;
  int value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

void ChatRoomMgr::loadPlayerNameNode(std::string_view resName, std::string_view abName,
                                     const FinishLoadObjectHandler& finishLoadObjectHandler,
                                     std::string_view abFolderPath) {
  ResourceMgr::Instance().LoadResourceAsync(resName, TypeInts::GameObject, finishLoadObjectHandler, abName,
                                            abFolderPath);
}

void ChatRoomMgr::PlayAnimation(const std::string& userId, std::string_view ani) {
  if (Player* player = SeatedPlayer(userId)) player->PlayAnimator(ani);
}

// Null both for an id without an entry and for an entry whose object is gone; callers that must
// tell them apart ask m_PlayerDic as well.
Player* ChatRoomMgr::SeatedPlayer(const std::string& playerId) const {
  auto it = m_PlayerDic.find(playerId);
  return it != m_PlayerDic.end() ? it->second.Get() : nullptr;
}

Player* ChatRoomMgr::FindSeatedPlayer(const engine::GameObject* part) const {
  // A hit usually lies on a part of the model, so the search climbs from there to the object that
  // carries the Player. A Player not in m_PlayerDic is passed over.
  for (const engine::GameObject* g = part; g != nullptr; g = g->Parent()) {
    Player* player = g->GetComponent<Player>();
    if (player != nullptr && !GetIdByPlayer(player).empty()) return player;
  }
  return nullptr;
}

std::string ChatRoomMgr::GetIdByPlayer(const Player* player) const {
  // This test also guards the loop: a handle to a destroyed object gives null and would otherwise
  // match a null argument.
  if (player == nullptr) return {};
  for (const auto& [id, handle] : m_PlayerDic) {
    if (handle.Get() == player) return id;
  }
  return {};
}

// Null while the tag is still loading, so callers have to test the result.
PlayerTitle* ChatRoomMgr::GetPlayerTitle(const std::string& playerId) const {
  auto it = impl_->tags.find(playerId);
  return it != impl_->tags.end() ? it->second.title.Get() : nullptr;
}

}  // namespace tavo
