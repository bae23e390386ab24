// The app's lifecycle as a phone's host reports it, before frame N runs:
// "surface": [W, H] (a new or resized headless surface) or null (gone);
// "context_lost": true (the GL context is destroyed as a driver would);
// "pause": MS (paused, MS milliseconds of wall time, resumed); "trim": LEVEL.
#include "lifecycle_actions.h"

#include <chrono>
#include <string>
#include <thread>

#include "engine/log.h"
#include "frame/ModuleLifecycle.h"
#include "script.h"

namespace tavo_host {
namespace {

void Surface(const ScriptAction& a, HostContext&) {
  if (a.value.is_null()) {
    tavo::ModuleLifecycle::SurfaceLost();
    return;
  }
  const nlohmann::json& v = a.value;
  if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) {
    ScriptError(a, "\"surface\" needs [width, height] or null");
    return;
  }
  const long long w = v[0].get<long long>();
  const long long h = v[1].get<long long>();
  if (w < 1 || h < 1 || w > 8192 || h > 8192) {
    ScriptError(a, "\"surface\" sizes are 1 to 8192");
    return;
  }
  tavo::ModuleLifecycle::SetSurface(nullptr, static_cast<int>(w), static_cast<int>(h));
}

void ContextLost(const ScriptAction& a, HostContext&) {
  if (a.value == true) tavo::ModuleLifecycle::ContextLost();
}

// Longest pause a script may ask for: a minute of wall time.
constexpr long long kMaxPauseMs = 60000;

void Pause(const ScriptAction& a, HostContext&) {
  if (!a.value.is_number_integer() || a.value.get<long long>() < 0 || a.value.get<long long>() > kMaxPauseMs) {
    ScriptError(a, "\"pause\" needs milliseconds from 0 to " + std::to_string(kMaxPauseMs));
    return;
  }
  tavo::ModuleLifecycle::Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(a.value.get<long long>()));
  tavo::ModuleLifecycle::Resume();
}

void Trim(const ScriptAction& a, HostContext&) {
  if (!a.value.is_number_integer()) {
    ScriptError(a, "\"trim\" needs a memory-trim level");
    return;
  }
  tavo::ModuleLifecycle::TrimMemory(static_cast<int>(a.value.get<long long>()));
}

}  // namespace

void RegisterLifecycleActions() {
  RegisterAction("surface", {ActionTime::BeforeFrame, &Surface});
  RegisterAction("context_lost", {ActionTime::BeforeFrame, &ContextLost});
  RegisterAction("pause", {ActionTime::BeforeFrame, &Pause});
  RegisterAction("trim", {ActionTime::BeforeFrame, &Trim});
}

}  // namespace tavo_host
