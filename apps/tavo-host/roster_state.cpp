// The chat room in state dumps: "roster", each record of the room as
// {"id", "name", "seatID", "gender", "isLoaded", "isLoading"}, plus "seated":
// true once its Player is registered (the avatar loaded and placed).
#include "roster_state.h"

#include "chatroom/ChatRoomMgr.h"
#include "dump.h"

namespace tavo_host {

void RegisterRosterState() {
  RegisterStateProvider("roster", [] {
    const tavo::ChatRoomMgr& room = tavo::ChatRoomMgr::Instance();
    nlohmann::json roster = nlohmann::json::array();
    for (const auto& [id, record] : room.m_PlayerInfoDic) {
      nlohmann::json entry = {{"id", id},
                              {"name", record.name},
                              {"seatID", record.seatID},
                              {"gender", record.gender},
                              {"isLoaded", record.isLoaded},
                              {"isLoading", record.isLoading}};
      auto seated = room.m_PlayerDic.find(id);
      if (seated != room.m_PlayerDic.end() && seated->second) entry["seated"] = true;
      roster.push_back(std::move(entry));
    }
    return roster;
  });
}

}  // namespace tavo_host
