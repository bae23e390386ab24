// The chat player viewer: shows the user's avatar in the scene "chatplayer".
#pragma once

#include "frame/Singleton.h"

namespace tavo {

class PlayerMgr : public Singleton<PlayerMgr> {
 public:
  // The viewer scene's resources are in place (scene switcher).
  void OnResLoaded();
};

}  // namespace tavo
