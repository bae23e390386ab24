// The user's own avatar description, from host message 1005.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/MessageRecords.h"
#include "frame/Singleton.h"

namespace tavo {

class PlayerModel : public Singleton<PlayerModel> {
 public:
  std::string PlayerName;
  std::string PlayerId;
  std::optional<std::vector<std::string>> PlayerURLs;  // the asset URLs; absent until 1005
  int32_t PlayerSex = 1;                               // 1 male, 2 female
  std::string PlayerMaterialName;
  std::string PlayerDecorationURL;

  // Takes the description from a 1005 record.
  void SetPlayerInfo(const PlayerInfo& info);
  // Back to no description: sex 1, texts empty, no URLs.
  void OnRelease();
};

}  // namespace tavo
