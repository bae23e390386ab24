#include "scenes/ESceneProcess.h"

namespace tavo {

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
