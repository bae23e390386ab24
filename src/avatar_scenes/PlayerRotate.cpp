#include "avatar_scenes/PlayerRotate.h"

#include "engine/input/input.h"
#include "engine/transform.h"

namespace tavo {

void PlayerRotate::RotateByTouchMove() {
  if (engine::Input::TouchCount() < 1) return;
  const engine::Touch touch = engine::Input::GetTouch(0);
  if (touch.phase != engine::TouchPhase::Moved) return;
  m_TouchDeltaPosition = touch.deltaPosition;
  engine::Transform* t = transform();
  t->localRotation = t->localRotation * engine::QuatAngleAxis(-m_TouchDeltaPosition.x, engine::kUp);
}

void PlayerRotate::ResetRotate() { transform()->SetLocalEulerAngles(engine::Vec3(0.0f)); }

}  // namespace tavo
