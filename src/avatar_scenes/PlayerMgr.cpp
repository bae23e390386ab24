#include "avatar_scenes/PlayerMgr.h"

#include "frame/ClientLog.h"

namespace tavo {

void PlayerMgr::OnResLoaded() { ClientLog::Instance().Log("PlayerMgr.OnResLoaded"); }

}  // namespace tavo
