// Touches and mouse, injected by the host.
//
// Screen positions are in pixels of the frame, origin at the bottom-left
// corner, y up (the space of Camera screen points and of the canvases). A host
// whose coordinates start at the top converts with y' = height - y.
//
// The host injects events between frames; they belong to the next frame run
// and read, during that frame, with the phase they were injected with. In
// later frames a touch that did not move reads as Stationary, and an ended or
// cancelled one is gone. Main thread only.
#pragma once

#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0.0f};
  // Movement since the previous frame's position.
  Vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

namespace Input {
// A touch event for the next frame. Began for a finger already down, or Moved /
// Ended for one that is not, is ignored with a warning line. A position that
// is not finite or lies off the surface (0..width, 0..height of the current
// renderer's screen) cannot begin a touch: that touch is dropped whole, up to
// its end, with one warning line. A touch already down may go off the surface
// (a finger sliding over the edge); a position of it that is not finite is
// dropped (a move) or cancels it where it was (an end), with one warning line
// for the touch.
void InjectTouch(int fingerId, TouchPhase phase, Vec2 position);
// The mouse position and the state of its left button for the next frame. An
// event at a position that is not finite is dropped whole (position and
// button), with one warning line until a finite one comes.
void InjectMouse(Vec2 position, bool leftButtonDown);

int TouchCount();
// The touch at `index` (0 .. TouchCount()-1) in the current frame.
Touch GetTouch(int index);

Vec2 MousePosition();
bool GetMouseButton();      // held in this frame
bool GetMouseButtonDown();  // pressed in this frame
bool GetMouseButtonUp();    // released in this frame

// Forgets every touch and the mouse state (tests, scene resets).
void Reset();
}  // namespace Input

}  // namespace engine
