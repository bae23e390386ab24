#include "avatar_scenes/PlayerModel.h"

namespace tavo {

void PlayerModel::SetPlayerInfo(const PlayerInfo& info) {
  PlayerName = info.name;
  PlayerId = info.id;
  PlayerURLs = info.assetURLs;
  PlayerSex = info.gender;
  PlayerMaterialName = info.material;
  PlayerDecorationURL = info.decorationURL;
}

void PlayerModel::OnRelease() {
  PlayerSex = 1;
  PlayerId.clear();
  PlayerURLs.reset();
  PlayerName.clear();
  PlayerMaterialName.clear();
  PlayerDecorationURL.clear();
}

}  // namespace tavo
