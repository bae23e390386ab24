// Routes live face data to the manager of the scene that is showing.
#pragma once

#include <atomic>
#include <memory>

#include "frame/MessageRecords.h"
#include "frame/Singleton.h"
#include "scenes/ESceneName.h"

namespace tavo {

class CatchFaceMgr : public Singleton<CatchFaceMgr> {
 public:
  // The scene whose manager receives face data; set by the scene switcher
  // on the main thread, read on the host's thread.
  std::atomic<ESceneName> SceneName{ESceneName::EMPTYSCENE};

  // Makes the receiving managers' instances (main thread, before the
  // face-driving callback is registered), so the host's thread only reads them.
  void Init() override;

  // One face record, on the host's thread (the face-driving callback) or the
  // main thread (host message 1002), handed to the manager named by
  // SceneName; dropped for any other scene. The record is complete when
  // handed over and not changed afterwards by anyone.
  void TryCatchFace(std::shared_ptr<const CatchFaceData> faceCatch);
};

}  // namespace tavo
