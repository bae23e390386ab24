#include "engine/player_loop.h"

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/send_message.h"
#include "guarded.h"
#include "scene_internal.h"
#include "update_list.h"

namespace engine::PlayerLoop {
namespace {

struct RunningRoutine {
  Handle<Component> owner;
  Routine::Handle handle;
  int32_t suspended_in_frame = 0;
};

struct LoopState {
  std::vector<RunningRoutine> routines;
  std::vector<std::pair<int, FrameHook>> end_hooks;
  std::vector<std::pair<int, FrameHook>> update_hooks;
  int next_hook_id = 1;
};

LoopState& S() {
  static LoopState s;
  return s;
}

// Whether a component of a list collected at `collected` runs when the pass
// gets to it: not destroyed, and still active and enabled. Without a change
// since the list was collected, the walk up its hierarchy is not needed.
bool StillRuns(const Handle<Component>& h, uint64_t collected) {
  const Component* c = h.Get();
  if (c == nullptr) return false;
  return UpdateList::Generation() == collected || c->IsActiveAndEnabled();
}

bool Due(const RunningRoutine& r, bool end_of_frame) {
  const auto& p = r.handle.promise();
  if (end_of_frame) return p.wait == RoutineWait::EndOfFrame;
  switch (p.wait) {
    case RoutineWait::NextFrame:
      return Application::FrameCount() > r.suspended_in_frame;
    case RoutineWait::Seconds:
      return Application::RealtimeSinceStartup() >= p.resume_at;
    case RoutineWait::Until:
      return !p.condition || p.condition();
    default:
      return false;
  }
}

// Resumes due routines; finished ones and those of destroyed owners are dropped.
void ResumeRoutines(bool end_of_frame) {
  auto& list = S().routines;
  for (size_t i = 0; i < list.size();) {
    RunningRoutine& r = list[i];
    if (!r.owner || r.handle.done()) {
      r.handle.destroy();
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    bool due = false;
    try {
      due = Due(r, end_of_frame);
    } catch (const std::exception& e) {
      Log::Error(std::string("routine condition failed: ") + e.what());
      due = true;
    }
    if (due) {
      Routine::Handle h = r.handle;
      h.promise().wait = RoutineWait::None;
      h.resume();
      // The list may have grown while the routine ran; re-find our entry.
      RunningRoutine& again = S().routines[i];
      again.suspended_in_frame = Application::FrameCount();
      if (h.done()) {
        h.destroy();
        S().routines.erase(S().routines.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
}

void RunHooks(const std::vector<std::pair<int, FrameHook>>& list, const char* what) {
  const auto hooks = list;  // a hook may add or remove hooks
  for (const auto& [id, hook] : hooks) {
    try {
      hook();
    } catch (const std::exception& e) {
      Log::Error(std::string(what) + " failed: " + e.what());
    }
  }
}

}  // namespace

std::vector<Handle<Object>>& PendingDestroy() {
  static std::vector<Handle<Object>> pending;
  return pending;
}

void AddRoutine(Component* owner, void* address) {
  auto handle = Routine::Handle::from_address(address);
  // A routine runs at once up to its first wait, as it is started.
  handle.resume();
  if (handle.done() || owner->Destroyed()) {
    handle.destroy();
    return;
  }
  S().routines.push_back({Handle<Component>(owner), handle, Application::FrameCount()});
}

int RoutineCount() { return static_cast<int>(S().routines.size()); }

int AddEndOfFrameHook(FrameHook hook) {
  const int id = S().next_hook_id++;
  S().end_hooks.emplace_back(id, std::move(hook));
  return id;
}

void RemoveEndOfFrameHook(int id) {
  auto& hooks = S().end_hooks;
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; }),
              hooks.end());
}

int AddUpdateHook(FrameHook hook) {
  const int id = S().next_hook_id++;
  S().update_hooks.emplace_back(id, std::move(hook));
  return id;
}

void RemoveUpdateHook(int id) {
  auto& hooks = S().update_hooks;
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; }),
              hooks.end());
}

void RunFrame() {
  Application::BeginFrame();
  SceneManager::ProcessPendingLoads();
  DeliverSentMessages();

  // Each pass takes the list as it stands when the pass begins: a component
  // added or enabled during the pass waits for the next one.
  {
    const auto list = UpdateList::Current();
    const uint64_t collected = UpdateList::Generation();
    for (const Handle<Component>& h : *list) {
      if (!StillRuns(h, collected)) continue;
      Component* c = h.Get();
      if (!PlayerLoopAccess::Started(*c)) {
        PlayerLoopAccess::MarkStarted(*c);
        Guarded(c, "Start", [&] { c->Start(); });
        if (!StillRuns(h, collected)) continue;
      }
      Guarded(c, "Update", [&] { c->Update(); });
    }
  }

  RunHooks(S().update_hooks, "update hook");
  ResumeRoutines(false);

  {
    const auto list = UpdateList::Current();
    const uint64_t collected = UpdateList::Generation();
    for (const Handle<Component>& h : *list) {
      if (!StillRuns(h, collected)) continue;
      Component* c = h.Get();
      if (!PlayerLoopAccess::Started(*c)) continue;
      Guarded(c, "LateUpdate", [&] { c->LateUpdate(); });
    }
  }

  ResumeRoutines(true);
  RunHooks(S().end_hooks, "end-of-frame hook");

  auto pending = std::move(PendingDestroy());
  PendingDestroy().clear();
  for (const Handle<Object>& h : pending) GameObject::DestroyImmediate(h.Get());
  FreeDestroyed();
}

void Quit() {
  {
    const auto list = UpdateList::Current();
    for (const Handle<Component>& h : *list) {
      if (Component* c = h.Get()) Guarded(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    }
  }
  for (auto& r : S().routines) r.handle.destroy();
  S().routines.clear();
  PendingDestroy().clear();
  DropSentMessages();
  SceneManager::UnloadAll();
}

}  // namespace engine::PlayerLoop

namespace engine {

void GameObject::Destroy(Object* object) {
  if (object == nullptr || object->Destroyed()) return;
  PlayerLoop::PendingDestroy().emplace_back(object);
}

}  // namespace engine
