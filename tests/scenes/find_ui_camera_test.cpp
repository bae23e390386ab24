/*
 * Checks that FindUICamera puts the UI camera on the main camera's stack once, however often it is
 * asked, and that a missing camera is tolerated. Without a main camera no component is added;
 * without a UI camera the stack stays empty and a warning is logged. The tests build both cameras
 * by hand.
 */
#include <gtest/gtest.h>

#include "engine/assets/camera.h"
#include "scenes/FindUICamera.h"
#include "support/module_test.h"

namespace tavo {
namespace {

class FindUICameraTest : public test::ModuleTest {
 protected:
  engine::Camera* MainCamera() {
    auto* camera = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    camera->isMainCamera = true;
    return camera;
  }
};

TEST_F(FindUICameraTest, StacksTheUICameraOnTheMainCameraOnce) {
  auto* ui = engine::GameObject::Create("UISystem");
  auto* uiCamera = engine::GameObject::Create("cameraUI", ui->transform())->AddComponent<engine::Camera>();
  engine::Camera* main = MainCamera();
  FindUICamera::AddToMainCamera();
  FindUICamera::AddToMainCamera();
  EXPECT_NE(main->gameObject()->GetComponent<FindUICamera>(), nullptr);
  ASSERT_EQ(main->cameraStack.size(), 1u);
  EXPECT_EQ(main->cameraStack[0].Get(), uiCamera);

  // A second component on the same camera does not stack it twice.
  main->gameObject()->AddComponent<FindUICamera>();
  EXPECT_EQ(main->cameraStack.size(), 1u);
}

TEST_F(FindUICameraTest, WithoutAMainCameraNothingIsAddedWithoutAUICameraAWarning) {
  FindUICamera::AddToMainCamera();
  EXPECT_EQ(engine::FindObjectOfType<FindUICamera>(), nullptr);

  engine::Camera* main = MainCamera();
  // The capture starts after the first call, so the warning can only come from the one made with a
  // main camera.
  test::LogCapture log;
  FindUICamera::AddToMainCamera();
  EXPECT_TRUE(main->cameraStack.empty());
  EXPECT_TRUE(log.Contains("W FindUICamera: no UI camera \"cameraUI\""));
}

}  // namespace
}  // namespace tavo
