#include "avatar/CatchFaceMgr.h"

#include "frame/ClientLog.h"

namespace tavo {

void CatchFaceMgr::TryCatchFace(std::shared_ptr<CatchFaceData> faceCatch) {
  ClientLog& log = ClientLog::Instance();
  if (faceCatch && log.CanOutputLog()) log.Log("CatchFaceMgr.TryCatchFace " + faceCatch->userID);
}

}  // namespace tavo
