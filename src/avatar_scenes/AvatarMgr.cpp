#include "avatar_scenes/AvatarMgr.h"

#include "frame/ClientLog.h"

namespace tavo {

void AvatarMgr::UpdateAvatar(const AvatarInfo& avatarInfo) {
  ClientLog::Instance().Log("AvatarMgr.UpdateAvatar " + avatarInfo.id);
}

void AvatarMgr::OnResLoaded() { ClientLog::Instance().Log("AvatarMgr.OnResLoaded"); }

void AvatarMgr::OnLoadAllFinishCallBack(const LoadScene& loadScene) {
  ClientLog::Instance().Log("AvatarMgr.OnLoadAllFinishCallBack " + loadScene.scene);
}

}  // namespace tavo
