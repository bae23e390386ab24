#include "scenes/ESceneName.h"
#include "scenes/ESceneProcess.h"

namespace tavo {

std::string_view ESceneNameName(ESceneName name) {
  switch (name) {
    case ESceneName::EMPTYSCENE: return "EMPTYSCENE";
    case ESceneName::CREATEPLAYERSCENE: return "CREATEPLAYERSCENE";
    case ESceneName::CHARROOMSCENE: return "CHARROOMSCENE";
    case ESceneName::CHATPLAYER: return "CHATPLAYER";
    case ESceneName::AVATARPLAYER: return "AVATARPLAYER";
  }
  return "UNDEFINED";
}

std::string_view ESceneProcessName(ESceneProcess process) {
  switch (process) {
    case ESceneProcess::UNKNOWN: return "UNKNOWN";
    case ESceneProcess::WAITLOADINGPANEL: return "WAITLOADINGPANEL";
    case ESceneProcess::STARTPRESCENEEXIT: return "STARTPRESCENEEXIT";
    case ESceneProcess::ONCURSCENEINIT: return "ONCURSCENEINIT";
    case ESceneProcess::ONCURSCENEINITING: return "ONCURSCENEINITING";
    case ESceneProcess::ONCURSCENEDOPRESCENEEXIT: return "ONCURSCENEDOPRESCENEEXIT";
    case ESceneProcess::STARTLOADINGSCENE: return "STARTLOADINGSCENE";
    case ESceneProcess::LOADLOADINGSCENE: return "LOADLOADINGSCENE";
    case ESceneProcess::RELEASEPRESCENE: return "RELEASEPRESCENE";
    case ESceneProcess::PRELOADNEWSCENE: return "PRELOADNEWSCENE";
    case ESceneProcess::LOADNEWSCENE: return "LOADNEWSCENE";
    case ESceneProcess::LOADINGNEWDATA: return "LOADINGNEWDATA";
    case ESceneProcess::FINALSTAGE: return "FINALSTAGE";
  }
  return "UNDEFINED";
}

}  // namespace tavo
