// Routes live face data to the manager of the scene that is showing.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/ESceneName.h"
#include "frame/MessageRecords.h"
#include "frame/Singleton.h"

namespace tavo {

// A scene manager that takes live face data while its scene shows.
struct FaceSink {
  ESceneName scene = ESceneName::EMPTYSCENE;
  void (*prepare)() = nullptr;  // makes the manager's instance
  void (*catchFace)(std::shared_ptr<const CatchFaceData> faceCatch) = nullptr;
};

class CatchFaceMgr : public Singleton<CatchFaceMgr> {
 public:
  // The scene whose manager receives face data; set by the scene switcher
  // on the main thread, read on the host's thread.
  std::atomic<ESceneName> SceneName{ESceneName::EMPTYSCENE};

  // The receiving managers by scene. The module's root sets them once at
  // start-up, on the main thread before this manager is first read; they do
  // not change afterwards, so the host's thread reads them without a lock.
  static void SetFaceSinks(std::vector<FaceSink> sinks);

  // Makes the receiving managers' instances (main thread, before the
  // face-driving callback is registered), so the host's thread only reads them.
  void Init() override;

  // One face record, on the host's thread (the face-driving callback) or the
  // main thread (host message 1002), handed to the manager named by
  // SceneName; dropped for any other scene. The record is complete when
  // handed over and not changed afterwards by anyone.
  void TryCatchFace(std::shared_ptr<const CatchFaceData> faceCatch);

 private:
  static inline std::vector<FaceSink> faceSinks;
};

}  // namespace tavo
