// The logical scenes. The face-data router picks the scene manager that
// receives live face frames by this value.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavo {

enum class ESceneName : int32_t {
  EMPTYSCENE = 0,
  CREATEPLAYERSCENE = 1,
  CHARROOMSCENE = 2,
  CHATPLAYER = 3,
  AVATARPLAYER = 4,
};

// The member's name ("CREATEPLAYERSCENE"); "UNDEFINED" for a value no member has.
std::string_view ESceneNameName(ESceneName name);

}  // namespace tavo
