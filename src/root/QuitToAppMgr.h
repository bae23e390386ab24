// Leaves the 3D content when the host asks for it (host message 1007).
#pragma once

#include "frame/Singleton.h"

namespace tavo {

class QuitToAppMgr : public Singleton<QuitToAppMgr> {
 public:
  // Switches to the blank scene, removes the chat room's players and releases
  // the avatars of the viewers and the creator.
  void OnQuitToAppMgr();
};

}  // namespace tavo
