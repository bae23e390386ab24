#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "engine/game_object.h"
#include "engine/tween/tween.h"

namespace engine {
namespace {

class TweenTest : public test::EngineTest {};

TEST_F(TweenTest, MoveFollowsTheEaseAndLandsOnTheTargetThenCallsBack) {
  GameObject* go = GameObject::Create("cam");
  int completed = 0;
  tween::DOMove(go->transform(), {0, 0, 12}, 0.4f, tween::Ease::InOutCirc)->OnComplete([&] { ++completed; });
  PlayerLoop::RunFrame();  // 1/30 s of 0.4 s
  const float expected = 12.0f * tween::Evaluate(tween::Ease::InOutCirc, (1.0f / 30.0f) / 0.4f);
  EXPECT_NEAR(go->transform()->Position().z, expected, 1e-4f);
  for (int i = 0; i < 5; ++i) PlayerLoop::RunFrame();
  EXPECT_NEAR(go->transform()->Position().z, 6.0f, 0.9f);  // half way at half the time
  for (int i = 0; i < 10; ++i) PlayerLoop::RunFrame();
  EXPECT_EQ(go->transform()->Position(), Vec3(0, 0, 12));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST_F(TweenTest, RotationTakesTheShortestWay) {
  GameObject* go = GameObject::Create("cam");
  go->transform()->SetLocalEulerAngles({0, 350, 0});
  tween::DORotateQuaternion(go->transform(), QuatFromEuler({0, 10, 0}), 0.4f, tween::Ease::Linear);
  for (int i = 0; i < 6; ++i) PlayerLoop::RunFrame();  // half way: through 0, not through 180
  const float y = go->transform()->EulerAngles().y;
  EXPECT_TRUE(y < 1.0f || y > 359.0f) << y;
}

TEST_F(TweenTest, ANewTweenOfTheSameKindReplacesTheOldAndDestroyedTargetsStopQuietly) {
  GameObject* go = GameObject::Create("cam");
  int first = 0;
  tween::DOMove(go->transform(), {5, 0, 0}, 0.2f)->OnComplete([&] { ++first; });
  tween::DOMove(go->transform(), {-5, 0, 0}, 0.2f);
  for (int i = 0; i < 8; ++i) PlayerLoop::RunFrame();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(go->transform()->Position(), Vec3(-5, 0, 0));

  int late = 0;
  tween::DOMove(go->transform(), {1, 1, 1}, 0.2f)->OnComplete([&] { ++late; });
  GameObject::DestroyImmediate(go);
  for (int i = 0; i < 8; ++i) PlayerLoop::RunFrame();
  EXPECT_EQ(late, 0);
  EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST(TweenEase, InOutCircIsSymmetricAndBounded) {
  EXPECT_FLOAT_EQ(tween::Evaluate(tween::Ease::InOutCirc, 0.0f), 0.0f);
  EXPECT_NEAR(tween::Evaluate(tween::Ease::InOutCirc, 0.5f), 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(tween::Evaluate(tween::Ease::InOutCirc, 1.0f), 1.0f);
  EXPECT_NEAR(tween::Evaluate(tween::Ease::InOutCirc, 0.25f) + tween::Evaluate(tween::Ease::InOutCirc, 0.75f), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(tween::Evaluate(tween::Ease::InOutCirc, 2.0f), 1.0f);
}

}  // namespace
}  // namespace engine
