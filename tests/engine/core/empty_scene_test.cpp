#include <gtest/gtest.h>

#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "test_support.h"

namespace engine {
namespace {

class EmptySceneTest : public test::EngineTest {};

TEST_F(EmptySceneTest, IsBuiltInAndReplacesTheSceneWithOnlyAMainCamera) {
  GameObject::Create("old object");
  ASSERT_TRUE(SceneManager::HasScene("EmptyScene"));
  AsyncOperationPtr op = SceneManager::LoadSceneAsync("EmptyScene");
  PlayerLoop::RunFrame();
  ASSERT_TRUE(op->IsDone());
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "EmptyScene");
  EXPECT_EQ(GameObject::Find("old object"), nullptr);
  ASSERT_EQ(SceneManager::ActiveScene()->Roots().size(), 1u);
  Camera* main = Camera::Main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->gameObject()->scene(), SceneManager::ActiveScene());
  EXPECT_EQ(main->clearFlags, CameraClearFlags::SolidColor);
}

}  // namespace
}  // namespace engine
