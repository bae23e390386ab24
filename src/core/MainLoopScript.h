// The per-frame driver of the module's services: the frame services (the
// loaders, set by the module's root) and the event queue in a fixed order, then update handlers by priority (every frame, about
// once a second, every five and every ten seconds), and calls put off to a
// later frame. Its registries are static, so handlers can be added before the
// component exists. Main thread only.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/Delegate.h"
#include "engine/component.h"

namespace tavo {

enum class EUpdatePriority : int32_t { Realtime = 0, High = 1, Normal = 2, Low = 3, Max = 4 };

// Takes the elapsed time in seconds.
using UpdateHandler = Delegate<void(float)>;
using NextFrameCallHandler = Delegate<void(std::any)>;
// A service run first in every frame, before the event queue.
using FrameService = void (*)();

struct NextFrameCallInfo {
  int32_t iFrameCount = 0;  // the frame number from which the call is due
  std::any objParam;
  NextFrameCallHandler CallFunction;
};

class MainLoopScript : public engine::Component {
  ENGINE_COMPONENT(MainLoopScript)

 public:
  // The frame services, in the order they run. The module's root sets them
  // once at start-up, on the main thread before the first frame; they do not
  // change afterwards.
  static void SetFrameServices(std::vector<FrameService> services);
  static void AddUpdateHandler(EUpdatePriority priority, const UpdateHandler& h);
  static void DelUpdateHandler(const UpdateHandler& h);
  static void AddNextFrameCallHandler(const NextFrameCallHandler& CallFunction, std::any objParam,
                                      int32_t iDelayFrame, bool bClearSameCall);

  void Awake() override;
  void Start() override;
  void Update() override;

  static inline std::map<EUpdatePriority, std::vector<UpdateHandler>> mapUpdateHandler;
  static inline std::array<float, 4> fCheckTime{0.0f, 1.0f, 5.0f, 10.0f};
  static inline std::array<float, 4> fElapseTime{0.0f, 0.0f, 0.0f, 0.0f};
  static inline int32_t mFrameCount = 0;
  static inline std::vector<NextFrameCallInfo> listNextFrameCallInfo;

 private:
  static inline std::vector<FrameService> frameServices;

  static void RunPriority(EUpdatePriority p, float delta);
  static void RunNextFrameCalls();
  // The frame's steps in their fixed order; an error raised by one ends them.
  static void RunSteps(float delta);
};

}  // namespace tavo
