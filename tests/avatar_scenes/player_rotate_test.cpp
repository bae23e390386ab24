// Drag-to-turn with touches injected as the host delivers them.
#include <gtest/gtest.h>

#include <cmath>

#include "avatar_scenes/PlayerRotate.h"
#include "engine/game_object.h"
#include "engine/input/input.h"
#include "support/module_test.h"

namespace tavo {
namespace {

class PlayerRotateTest : public test::ModuleTest {
 protected:
  void TearDown() override {
    engine::Input::Reset();
    ModuleTest::TearDown();
  }
  // Finger `id` down at x, then moved by each step, one frame per event.
  void Drag(int id, float x, std::initializer_list<float> steps) {
    engine::Input::InjectTouch(id, engine::TouchPhase::Began, {x, 600.0f});
    RunFrames(1);
    for (float dx : steps) {
      x += dx;
      engine::Input::InjectTouch(id, engine::TouchPhase::Moved, {x, 600.0f});
      RunFrames(1);
    }
  }
  static float AngleAboutUp(const engine::Quat& from, const engine::Quat& to) {
    const engine::Quat d = glm::inverse(from) * to;  // local turn
    EXPECT_NEAR(std::abs(d.y), glm::length(glm::vec3(d.x, d.y, d.z)), 1e-5f) << "turned about another axis";
    return 2.0f * std::atan2(d.y, d.w) * engine::kRad2Deg;
  }
};

TEST_F(PlayerRotateTest, ADragToTheRightTurnsTheObjectTheOtherWayAboutItsUpAxis) {
  engine::GameObject* model = engine::GameObject::Create("model");
  model->transform()->SetLocalEulerAngles({0.0f, -180.0f, 0.0f});
  auto* rotate = model->AddComponent<PlayerRotate>();
  const engine::Quat start = model->transform()->localRotation;
  Drag(0, 300.0f, {10.0f, 10.0f, 10.0f});
  EXPECT_NEAR(AngleAboutUp(start, model->transform()->localRotation), -30.0f, 1e-3f);
  EXPECT_FLOAT_EQ(rotate->m_TouchDeltaPosition.x, 10.0f);
  // A finger held still turns nothing; lifting it neither.
  RunFrames(3);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {330.0f, 600.0f});
  RunFrames(2);
  EXPECT_NEAR(AngleAboutUp(start, model->transform()->localRotation), -30.0f, 1e-3f);
  // A drag to the left turns it back.
  Drag(0, 330.0f, {-20.0f, -10.0f});
  EXPECT_NEAR(AngleAboutUp(start, model->transform()->localRotation), 0.0f, 1e-3f);
  rotate->ResetRotate();
  EXPECT_EQ(model->transform()->localRotation, engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(PlayerRotateTest, OnlyTheFirstTouchTurns) {
  engine::GameObject* model = engine::GameObject::Create("model");
  model->AddComponent<PlayerRotate>();
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, {100.0f, 600.0f});
  RunFrames(1);
  Drag(1, 400.0f, {25.0f, 25.0f});  // the second finger moves, the first stays
  EXPECT_NEAR(AngleAboutUp(engine::Quat(1, 0, 0, 0), model->transform()->localRotation), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace tavo
