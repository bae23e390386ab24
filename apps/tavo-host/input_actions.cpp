// The input of tavo-host: touches injected as the host's touch events,
// through the engine's input layer.
#include "input_actions.h"

#include <map>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/player_loop.h"
#include "engine/render/graphics.h"
#include "host_context.h"
#include "script.h"

namespace tavo_host {
namespace {

// Every touch in this table of actions carries this one id, so a tap and a drag that overlap in
// time are events of the same finger.
constexpr int kFinger = 0;
// Drag queues one event per frame up front, so this bounds what a single action adds to the
// schedule. It also keeps the count well inside int.
constexpr int kMaxDragFrames = 100000;

struct TouchEvent {
  engine::TouchPhase phase;
  engine::Vec2 position;  // the engine's screen space: bottom-left origin
};

// Events for later frames, by the frame they belong to; injected at the end
// of the frame before.
std::map<int, std::vector<TouchEvent>>& Scheduled() {
  // Built on first use and shared by Schedule, which fills it, and InjectScheduled, which empties
  // it.
  static std::map<int, std::vector<TouchEvent>> events;
  return events;
}

void Inject(const TouchEvent& e) { engine::Input::InjectTouch(kFinger, e.phase, e.position); }

void InjectScheduled() {
  auto& events = Scheduled();
  // With FrameCount() at 4 the hook releases what is keyed 5 or lower, just ahead of frame 5.
  const int next = engine::Application::FrameCount() + 1;
  // The map is ordered by frame, so the first entry is the earliest one. Events of one frame go in
  // as they were pushed, and the entry is erased only after its loop is done with it.
  while (!events.empty() && events.begin()->first <= next) {
    for (const TouchEvent& e : events.begin()->second) Inject(e);
    events.erase(events.begin());
  }
}

// A touch at `position` (top-left origin) for frame `frame`: injected now
// when that is the next frame to run, else scheduled.
void Schedule(int frame, engine::TouchPhase phase, engine::Vec2 position, const HostContext& host) {
  // Pixels of the surface at the time of the touch (the last "surface", else --size).
  const engine::render::Renderer* r = engine::render::Graphics::Current();
  const float height = static_cast<float>(r != nullptr ? r->ScreenHeight() : host.options.height);
  // Flips y before queuing, so stored events are already bottom-up: on a surface 1000 high, y 200
  // becomes 800.
  const TouchEvent e{phase, engine::Vec2(position.x, height - position.y)};
  // For a tap at frame 5 with FrameCount() at 4, Began is injected at once, while Ended is kept
  // under key 6 until the hook sees a count of 5.
  if (frame <= engine::Application::FrameCount() + 1) {
    Inject(e);
  } else {
    Scheduled()[frame].push_back(e);
  }
}

// Accepts exactly two numbers and leaves `out` untouched otherwise.
bool Point(const nlohmann::json& v, engine::Vec2& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = engine::Vec2(v[0].get<float>(), v[1].get<float>());
  return true;
}

void Touch(const ScriptAction& a, HostContext& host) {
  const nlohmann::json& v = a.value;
  static const std::map<std::string, engine::TouchPhase> kPhases = {
      {"began", engine::TouchPhase::Began}, {"moved", engine::TouchPhase::Moved}, {"ended", engine::TouchPhase::Ended}};
  // A value that is not an object yields end() for all three lookups, so the one test below covers
  // both a wrong type and a missing key.
  const auto phase = v.is_object() ? v.find("phase") : v.end();
  const auto x = v.is_object() ? v.find("x") : v.end();
  const auto y = v.is_object() ? v.find("y") : v.end();
  // Each end() test stands before the dereference it guards, and the count() test means at() below
  // finds its phase.
  if (phase == v.end() || !phase->is_string() || kPhases.count(phase->get<std::string>()) == 0 || x == v.end() ||
      !x->is_number() || y == v.end() || !y->is_number()) {
    ScriptError(a, "\"touch\" needs {\"phase\": \"began\"|\"moved\"|\"ended\", \"x\": number, \"y\": number}");
    return;
  }
  Schedule(a.frame, kPhases.at(phase->get<std::string>()), engine::Vec2(x->get<float>(), y->get<float>()), host);
}

void Tap(const ScriptAction& a, HostContext& host) {
  engine::Vec2 at;
  if (!Point(a.value, at)) {
    ScriptError(a, "\"tap\" needs [x, y]");
    return;
  }
  Schedule(a.frame, engine::TouchPhase::Began, at, host);
  Schedule(a.frame + 1, engine::TouchPhase::Ended, at, host);
}

void Drag(const ScriptAction& a, HostContext& host) {
  const nlohmann::json& v = a.value;
  engine::Vec2 from, to;
  const auto frames = v.is_object() ? v.find("frames") : v.end();
  // The value is const, where operator[] needs an existing key, hence contains() before each
  // lookup. The frame count is compared as long long before it is narrowed.
  if (!v.is_object() || !v.contains("from") || !Point(v["from"], from) || !v.contains("to") || !Point(v["to"], to) ||
      frames == v.end() || !frames->is_number_integer() || frames->get<long long>() < 1 ||
      frames->get<long long>() > kMaxDragFrames) {
    ScriptError(a, "\"drag\" needs {\"from\": [x, y], \"to\": [x, y], \"frames\": 1 to 100000}");
    return;
  }
  const int k = static_cast<int>(frames->get<long long>());
  Schedule(a.frame, engine::TouchPhase::Began, from, host);
  // Starts at 1 because Began already stands at `from`. With k = 4 and x going from 0 to 100, the
  // moves are at 25, 50, 75 and 100, and Ended follows one frame later.
  for (int i = 1; i <= k; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(k);
    Schedule(a.frame + i, engine::TouchPhase::Moved, from + (to - from) * t, host);
  }
  Schedule(a.frame + k + 1, engine::TouchPhase::Ended, to, host);
}

}  // namespace

void RegisterInputActions() {
  engine::PlayerLoop::AddEndOfFrameHook(&InjectScheduled);
  RegisterAction("touch", {ActionTime::BeforeFrame, &Touch});
  RegisterAction("tap", {ActionTime::BeforeFrame, &Tap});
  RegisterAction("drag", {ActionTime::BeforeFrame, &Drag});
}

}  // namespace tavo_host
