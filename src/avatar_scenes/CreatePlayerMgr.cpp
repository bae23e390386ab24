#include "avatar_scenes/CreatePlayerMgr.h"

#include "frame/ClientLog.h"

namespace tavo {

void CreatePlayerMgr::LoadPlayerModle() { ClientLog::Instance().Log("CreatePlayerMgr.LoadPlayerModle"); }

void CreatePlayerMgr::OnLoadAllFinishCallBack(const LoadScene& loadScene) {
  ClientLog::Instance().Log("CreatePlayerMgr.OnLoadAllFinishCallBack " + loadScene.scene);
}

}  // namespace tavo
