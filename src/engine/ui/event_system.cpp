/*
 * Turns touches and the mouse into pointer events for UI components. Each frame Update feeds
 * Begin, Move and End, which share presses_, one entry per pointer held down. Begin raycasts once
 * and stores the handlers it finds, so later drags and the release go to those components wherever
 * the pointer has moved. End raycasts again only to decide on a click.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_events.h"
#include "ui/canvas_walk.h"

namespace engine::ui {
namespace {

// The first component of interface I on `g` or an ancestor, as far as the canvas.
template <class I>
Component* FindHandler(GameObject* g) {
  // The nearest object wins, and a canvas object is itself searched before the walk stops.
  // Destroyed or inactive components are passed over, so an ancestor can take the event instead.
  for (GameObject* p = g; p != nullptr; p = p->Parent()) {
    for (const auto& c : p->Components()) {
      if (c->Destroyed() || !c->IsActiveAndEnabled()) continue;
      if (dynamic_cast<I*>(c.get()) != nullptr) return c.get();
    }
    if (p->GetComponent<Canvas>() != nullptr) break;
  }
  return nullptr;
}

bool IsUnder(GameObject* g, GameObject* ancestor) {
  for (GameObject* p = g; p != nullptr; p = p->Parent()) {
    if (p == ancestor) return true;
  }
  return false;
}

}  // namespace

GameObject* RaycastUi(Vec2 screen) {
  const std::vector<Canvas*> canvases = CanvasesInDrawOrder();
  // Canvases are tried from the last drawn back to the first, and one without a hit lets the point
  // through to the next.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas& c = **it;
    const Vec2 p = c.ScreenToCanvas(screen);
    GameObject* hit = nullptr;
    // The last element drawn under the point is the top-most.
    WalkGraphics(c, [&](Graphic& g, const Rect& r) {
      if (g.raycastTarget && r.Contains(p)) hit = g.gameObject();
    });
    if (hit != nullptr) return hit;
  }
  return nullptr;
}

// The result points into presses_, so it holds only until an entry is added or removed.
EventSystem::Press* EventSystem::Find(int pointerId) {
  for (auto& p : presses_) {
    if (p.pointerId == pointerId) return &p;
  }
  return nullptr;
}

// False for a pointer that is not pressed, such as a hovering mouse, and for a press that hit
// nothing.
bool EventSystem::IsPointerOverUi(int pointerId) const {
  for (const auto& p : presses_) {
    if (p.pointerId == pointerId) return static_cast<bool>(p.target);
  }
  return false;
}

void EventSystem::Begin(int pointerId, Vec2 position) {
  if (Find(pointerId) != nullptr) return;
  Press press;
  press.pointerId = pointerId;
  press.pressPosition = position;
  press.lastPosition = position;
  GameObject* hit = RaycastUi(position);
  press.target = hit;
  if (hit != nullptr) {
    press.down = FindHandler<IPointerDownHandler>(hit);
    press.up = FindHandler<IPointerUpHandler>(hit);
    press.click = FindHandler<IPointerClickHandler>(hit);
    press.drag = FindHandler<IDragHandler>(hit);
  }
  // Stored even without a hit, and before OnPointerDown, so a handler that asks IsPointerOverUi
  // already finds its own press.
  presses_.push_back(press);
  if (Component* d = press.down.Get()) {
    PointerEventData e{pointerId, position, position, Vec2(0.0f), hit};
    dynamic_cast<IPointerDownHandler*>(d)->OnPointerDown(e);
  }
}

void EventSystem::Move(int pointerId, Vec2 position) {
  Press* p = Find(pointerId);
  if (p == nullptr || position == p->lastPosition) return;
  // Built before lastPosition changes, since the delta is the step from the last position: from x
  // 100 to 112 it is 12.
  PointerEventData e{pointerId, position, p->pressPosition, position - p->lastPosition, p->target.Get()};
  p->lastPosition = position;
  if (Component* d = p->drag.Get()) dynamic_cast<IDragHandler*>(d)->OnDrag(e);
}

void EventSystem::End(int pointerId, Vec2 position) {
  Press* found = Find(pointerId);
  if (found == nullptr) return;
  Move(pointerId, position);
  // Copied because the entry is erased before OnPointerUp and OnPointerClick run.
  const Press p = *found;
  std::erase_if(presses_, [pointerId](const Press& x) { return x.pointerId == pointerId; });
  PointerEventData e{pointerId, position, p.pressPosition, Vec2(0.0f), p.target.Get()};
  if (Component* u = p.up.Get()) dynamic_cast<IPointerUpHandler*>(u)->OnPointerUp(e);
  Component* c = p.click.Get();
  if (c == nullptr) return;
  // A click when the release is over the handler's object (or its children).
  GameObject* release_hit = RaycastUi(position);
  // Releasing on a button's label, a child object, still clicks; releasing elsewhere sends only
  // OnPointerUp.
  if (release_hit != nullptr && IsUnder(release_hit, c->gameObject())) {
    dynamic_cast<IPointerClickHandler*>(c)->OnPointerClick(e);
  }
}

void EventSystem::Update() {
  const int n = Input::TouchCount();
  if (n > 0) {
    for (int i = 0; i < n; ++i) {
      const Touch t = Input::GetTouch(i);
      switch (t.phase) {
        case TouchPhase::Began:
          Begin(t.fingerId, t.position);
          break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
          Move(t.fingerId, t.position);
          break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
          // A touch that began and ended between two frames is still a press.
          if (Find(t.fingerId) == nullptr) Begin(t.fingerId, t.position);
          End(t.fingerId, t.position);
          break;
      }
    }
    return;
  }
  const Vec2 m = Input::MousePosition();
  // The checks run in this order so that a press and release within one frame still gives both
  // events.
  if (Input::GetMouseButtonDown()) Begin(-1, m);
  if (Input::GetMouseButton()) Move(-1, m);
  if (Input::GetMouseButtonUp()) End(-1, m);
}

void EventSystem::OnDisable() { presses_.clear(); }

}  // namespace engine::ui
