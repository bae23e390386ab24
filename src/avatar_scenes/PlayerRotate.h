// Drag-to-turn: while the first touch moves, its object turns about its own
// up axis by minus the touch's horizontal movement, one degree per pixel (a
// drag to the right turns it the other way). Main thread only.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace tavo {

class PlayerRotate final : public engine::Component {
  ENGINE_COMPONENT(PlayerRotate)

 public:
  // The first touch's last movement, in pixels.
  engine::Vec2 m_TouchDeltaPosition{0.0f};

  // Turns the object by the first touch's movement of this frame.
  void RotateByTouchMove();
  // Local euler angles back to zero.
  void ResetRotate();

  void Update() override { RotateByTouchMove(); }
  void OnDestroy() override { m_TouchDeltaPosition = engine::Vec2(0.0f); }
};

}  // namespace tavo
