/*
 * Drives the work of each frame in a fixed order: services, event bus, realtime handlers, calls
 * due by frame number, then the slower priorities. Update runs these steps under a guard that
 * reports an error, so the steps after a failing one wait for a later frame.
 */
#include "core/MainLoopScript.h"

#include <algorithm>

#include "core/EventMgr.h"
#include "core/TimeMgr.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/guard.h"
#include "frame/ClientLog.h"

namespace tavo {

void MainLoopScript::SetFrameServices(std::vector<FrameService> services) { frameServices = std::move(services); }

void MainLoopScript::AddUpdateHandler(EUpdatePriority priority, const UpdateHandler& h) {
  auto& list = mapUpdateHandler[priority];
  // Duplicates are refused within one priority only; a handler listed under two is called by both.
  if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
}

void MainLoopScript::DelUpdateHandler(const UpdateHandler& h) {
  for (auto& [priority, list] : mapUpdateHandler) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
  }
}

void MainLoopScript::AddNextFrameCallHandler(const NextFrameCallHandler& CallFunction, std::any objParam,
                                             int32_t iDelayFrame, bool bClearSameCall) {
  if (bClearSameCall) {
    auto it = std::find_if(listNextFrameCallInfo.begin(), listNextFrameCallInfo.end(),
                           [&](const NextFrameCallInfo& info) { return info.CallFunction == CallFunction; });
    if (it != listNextFrameCallInfo.end()) listNextFrameCallInfo.erase(it);
  }
  // Counts from the frame stored by the last RunNextFrameCalls: with 100 stored, a delay of 3
  // falls due at frame 103.
  listNextFrameCallInfo.push_back({iDelayFrame + mFrameCount, std::move(objParam), CallFunction});
}

void MainLoopScript::Awake() { engine::GameObject::DontDestroyOnLoad(gameObject()); }

void MainLoopScript::Start() {
  TimeMgr::Instance().Init();
  // Seconds, indexed by the number of the priority, so the order must match the enumerators.
  fCheckTime = {0.0f, 1.0f, 5.0f, 10.0f};
  fElapseTime = {0.0f, 0.0f, 0.0f, 0.0f};
  ClientLog::Instance();
}

void MainLoopScript::RunPriority(EUpdatePriority p, float delta) {
  auto it = mapUpdateHandler.find(p);
  if (it == mapUpdateHandler.end()) return;
  const auto index = static_cast<size_t>(p);
  // Tests the time gathered on earlier calls: with a limit of 1 and steps of 0.4 the sum goes 0.4,
  // 0.8, 1.2, and the fourth call runs the handlers with 1.2.
  if (p != EUpdatePriority::Realtime && fElapseTime[index] < fCheckTime[index]) {
    fElapseTime[index] += delta;
    return;
  }
  const float argument = p == EUpdatePriority::Realtime ? delta : fElapseTime[index];
  // Index by index: a handler added during the pass is called too. The list is
  // looked up again at each step, since a handler may change the map.
  for (size_t i = 0; i < mapUpdateHandler[p].size(); ++i) {
    // Copied, since adding a handler during the call may move the list's storage.
    const UpdateHandler h = mapUpdateHandler[p][i];
    h(argument);
  }
  fElapseTime[index] = 0.0f;
}

void MainLoopScript::RunNextFrameCalls() {
  mFrameCount = engine::Application::FrameCount();
  for (size_t i = 0; i < listNextFrameCallInfo.size();) {
    if (listNextFrameCallInfo[i].iFrameCount > mFrameCount) {
      ++i;
      continue;
    }
    const NextFrameCallInfo due = listNextFrameCallInfo[i];
    // Erased before the call, so a handler that raises an error is not repeated. One that queues
    // itself with delay 0 is reached again in this same walk.
    listNextFrameCallInfo.erase(listNextFrameCallInfo.begin() + static_cast<std::ptrdiff_t>(i));
    if (due.CallFunction) due.CallFunction(due.objParam);
  }
}

void MainLoopScript::RunSteps(float delta) {
  for (FrameService service : frameServices) service();
  EventMgr::Instance().Update();
  RunPriority(EUpdatePriority::Realtime, delta);
  RunNextFrameCalls();
  RunPriority(EUpdatePriority::High, delta);
  RunPriority(EUpdatePriority::Normal, delta);
  RunPriority(EUpdatePriority::Low, delta);
}

void MainLoopScript::Update() {
  engine::GuardReport([] { RunSteps(engine::Application::DeltaTime()); }, [](const char* what) {
    ClientError(engine::CaughtLine("", what, "", "unknown error in the main loop"));
  });
}

}  // namespace tavo
