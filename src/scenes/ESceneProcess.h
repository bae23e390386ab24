// The steps of a scene switch, one per frame. The values are also the keys of
// a scene's progress weights.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavo {

enum class ESceneProcess : int32_t {
  UNKNOWN = -999,               // idle, no switch running
  WAITLOADINGPANEL = -1,        // switch accepted, first frame
  STARTPRESCENEEXIT = 0,        // deactivate the scene being left
  ONCURSCENEINIT = 1,           // start initialising the new scene
  ONCURSCENEINITING = 2,        // wait until the new scene's data is initialised
  ONCURSCENEDOPRESCENEEXIT = 3, // the new scene runs the exit of the old one
  STARTLOADINGSCENE = 4,        // start loading the transition scene
  LOADLOADINGSCENE = 5,         // wait for the transition scene
  RELEASEPRESCENE = 6,          // destroy the old scene, reclaim memory
  PRELOADNEWSCENE = 7,          // start loading the new scene's bundle and scene
  LOADNEWSCENE = 8,             // wait for the new scene
  LOADINGNEWDATA = 9,           // wait for the new scene's extra data
  FINALSTAGE = 10,              // finishing
};

// The member's name ("LOADNEWSCENE"); "UNDEFINED" for a value no member has.
std::string_view ESceneProcessName(ESceneProcess process);

}  // namespace tavo
