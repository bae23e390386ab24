// The avatar viewer ("avatarplayer").
#pragma once

#include "frame/MessageRecords.h"
#include "frame/Singleton.h"

namespace tavo {

class AvatarMgr : public Singleton<AvatarMgr> {
 public:
  // Host message 1010: new clothes for the shown avatar.
  void UpdateAvatar(const AvatarInfo& avatarInfo);
  // The viewer scene's resources are in place (scene switcher).
  void OnResLoaded();
  // The switch to the viewer has finished, for this request (scene switcher).
  void OnLoadAllFinishCallBack(const LoadScene& loadScene);
};

}  // namespace tavo
