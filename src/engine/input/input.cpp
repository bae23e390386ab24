#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/graphics.h"
#include "engine/render/renderer.h"
#include "engine/status.h"

namespace engine::Input {
namespace {

struct TrackedTouch {
  Touch touch;
  Vec2 previous{0.0f};
  int frame = 0;  // the frame whose event this is
  bool warned = false;  // an event of this touch was dropped and said so
};

struct MouseState {
  Vec2 position{0.0f};
  bool down = false;
  bool was_down = false;  // before the event of `frame`
  int frame = 0;
  bool warned = false;  // an event at no point was dropped and said so
};

struct InputState {
  std::vector<TrackedTouch> touches;
  // Fingers whose touch began where no touch can be: the rest of that touch
  // is dropped with it, without a line of its own.
  std::vector<int> dropped;
  MouseState mouse;
};

InputState& S() {
  static InputState s;
  return s;
}

int NextFrame() { return Application::FrameCount() + 1; }

// Brings the touches up to the current frame: those whose event is older than
// this frame become Stationary or disappear.
void Settle() {
  auto& t = S().touches;
  const int now = Application::FrameCount();
  std::erase_if(t, [now](const TrackedTouch& x) {
    return x.frame < now &&
           (x.touch.phase == TouchPhase::Ended || x.touch.phase == TouchPhase::Canceled);
  });
  for (auto& x : t) {
    if (x.frame < now) {
      x.touch.phase = TouchPhase::Stationary;
      x.touch.deltaPosition = Vec2(0.0f);
      x.previous = x.touch.position;
    }
  }
}

std::string Describe(Vec2 position) {
  char at[64];
  std::snprintf(at, sizeof at, "(%g, %g)", static_cast<double>(position.x), static_cast<double>(position.y));
  return at;
}

// Whether a touch can begin at `position`: it fails when that is not a finite
// number, or off the surface the frame is drawn on.
Status CanStart(Vec2 position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
    return Failure{Describe(position) + " is not a finite position"};
  }
  const render::Renderer* r = render::Graphics::Current();
  if (r == nullptr) return {};
  const float w = static_cast<float>(r->ScreenWidth());
  const float h = static_cast<float>(r->ScreenHeight());
  if (position.x < 0.0f || position.y < 0.0f || position.x > w || position.y > h) {
    return Failure{Describe(position) + " is outside the surface of " + std::to_string(r->ScreenWidth()) + " x " +
                   std::to_string(r->ScreenHeight())};
  }
  return {};
}

bool Ends(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

}  // namespace

void InjectTouch(int fingerId, TouchPhase phase, Vec2 position) {
  Settle();
  auto& dropped = S().dropped;
  if (auto d = std::find(dropped.begin(), dropped.end(), fingerId); d != dropped.end()) {
    if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) return;
    dropped.erase(d);
    if (phase != TouchPhase::Began) return;
  }
  auto& t = S().touches;
  auto it = std::find_if(t.begin(), t.end(), [&](const TrackedTouch& x) {
    return x.touch.fingerId == fingerId && x.touch.phase != TouchPhase::Ended &&
           x.touch.phase != TouchPhase::Canceled;
  });
  if (phase == TouchPhase::Began) {
    if (it != t.end()) {
      Log::Warning("Input: touch " + std::to_string(fingerId) + " began while already down; ignored");
      return;
    }
    if (const Status start = CanStart(position); !start) {
      Log::Warning("Input: touch " + std::to_string(fingerId) + " dropped: " + start.Error());
      dropped.push_back(fingerId);
      return;
    }
    TrackedTouch n;
    n.touch = {fingerId, position, Vec2(0.0f), TouchPhase::Began};
    n.previous = position;
    n.frame = NextFrame();
    t.push_back(n);
    return;
  }
  if (it == t.end()) {
    Log::Warning("Input: touch " + std::to_string(fingerId) + " is not down; event ignored");
    return;
  }
  // A finger that slides over the edge goes on being reported off the surface
  // (a drag goes on there), but a position that is no number leaves the touch
  // where it was last seen: a move is dropped, an end cancels it there.
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
    if (!it->warned) {
      Log::Warning("Input: touch " + std::to_string(fingerId) + " dropped: " + Describe(position) +
                   " is not a finite position");
    }
    it->warned = true;
    if (!Ends(phase)) return;
    phase = TouchPhase::Canceled;
    position = it->touch.position;
  }
  // The first event for a later frame: movement counts from where the
  // previous frame read the touch.
  if (it->frame < NextFrame()) it->previous = it->touch.position;
  it->touch.deltaPosition = position - it->previous;
  it->touch.position = position;
  // Several events of one finger before the same frame: that frame reads the last.
  it->touch.phase = phase;
  it->frame = NextFrame();
}

void InjectMouse(Vec2 position, bool leftButtonDown) {
  auto& m = S().mouse;
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
    if (!m.warned) Log::Warning("Input: mouse event dropped: " + Describe(position) + " is not a finite position");
    m.warned = true;
    return;
  }
  m.warned = false;
  const int next = NextFrame();
  if (m.frame != next) m.was_down = m.down;
  m.position = position;
  m.down = leftButtonDown;
  m.frame = next;
}

int TouchCount() {
  Settle();
  return static_cast<int>(S().touches.size());
}

Touch GetTouch(int index) {
  Settle();
  const auto& t = S().touches;
  if (index < 0 || index >= static_cast<int>(t.size())) return {};
  return t[static_cast<size_t>(index)].touch;
}

Vec2 MousePosition() { return S().mouse.position; }

bool GetMouseButton() { return S().mouse.down; }

bool GetMouseButtonDown() {
  const auto& m = S().mouse;
  return m.frame == Application::FrameCount() && m.down && !m.was_down;
}

bool GetMouseButtonUp() {
  const auto& m = S().mouse;
  return m.frame == Application::FrameCount() && !m.down && m.was_down;
}

void Reset() { S() = InputState{}; }

}  // namespace engine::Input
