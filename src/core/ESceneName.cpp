/*
 * Maps scene values to literals, so the returned view stays valid for the whole run.
 */
#include "core/ESceneName.h"

namespace tavo {

std::string_view ESceneNameName(ESceneName name) {
  switch (name) {
    case ESceneName::EMPTYSCENE: return "EMPTYSCENE";
    case ESceneName::CREATEPLAYERSCENE: return "CREATEPLAYERSCENE";
    case ESceneName::CHARROOMSCENE: return "CHARROOMSCENE";
    case ESceneName::CHATPLAYER: return "CHATPLAYER";
    case ESceneName::AVATARPLAYER: return "AVATARPLAYER";
  }
  // Reached by a cast value such as 5.
  return "UNDEFINED";
}

}  // namespace tavo
