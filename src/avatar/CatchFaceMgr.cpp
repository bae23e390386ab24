/*
 * Hands each face record to the first sink whose scene equals SceneName; a null record is ignored.
 */
#include "avatar/CatchFaceMgr.h"

namespace tavo {

void CatchFaceMgr::SetFaceSinks(std::vector<FaceSink> sinks) { faceSinks = std::move(sinks); }

void CatchFaceMgr::Init() {
  for (const FaceSink& sink : faceSinks) sink.prepare();
}

void CatchFaceMgr::TryCatchFace(std::shared_ptr<const CatchFaceData> faceCatch) {
  if (!faceCatch) return;
  const ESceneName scene = SceneName.load(std::memory_order_acquire);
  for (const FaceSink& sink : faceSinks) {
    if (sink.scene == scene) {
      // The move inside the loop is sound because the return follows at once.
      sink.catchFace(std::move(faceCatch));
      return;
    }
  }
  // other scenes: dropped
}

}  // namespace tavo
