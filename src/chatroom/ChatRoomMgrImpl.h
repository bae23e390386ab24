// The chat room manager's state shared by its files: the roster
// (ChatRoomMgr.cpp), speaking, poses and faces (ChatRoomSeatedPlayers.cpp),
// the outgoing messages (ChatRoomOutgoing.cpp) and the scene callbacks
// (ChatRoomSceneCallbacks.cpp). Internal to the manager.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "avatar/CatchFace.h"
#include "avatar/CatchFaceSlot.h"
#include "chatroom/ChatRoomMgr.h"
#include "chatroom/PlayerTitle.h"
#include "engine/shared_slot.h"
#include "frame/ClientLog.h"

namespace tavo {

// Seat routes of the face data: the face slot of each seated player, by id.
// Rebuilt whole on the main thread; the host's face thread reads one
// reference to it.
using FaceRoutes = std::map<std::string, std::shared_ptr<CatchFaceSlot>, std::less<>>;

struct ChatRoomMgr::Impl {
  struct NameTag {
    ResObject handOut;  // given back when the player goes
    engine::Handle<PlayerTitle> title;
  };
  std::map<std::string, NameTag> tags;
  std::map<std::string, engine::Handle<CatchFace>> faces;
  engine::SharedSlot<const FaceRoutes> routes;
  // The players of the last roster that hold a seat of the room.
  std::set<std::string, std::less<>> seatHolders;
};

namespace chatroom {

inline constexpr std::string_view kSeatPrefix = "Seat0";

inline ClientLog& Log() { return ClientLog::Instance(); }

inline std::string Numbered(std::string_view prefix, int i, std::string_view suffix = {}) {
  return std::string(prefix) + std::to_string(i) + std::string(suffix);
}

}  // namespace chatroom
}  // namespace tavo
