// The scene loader on real bundles: the transition scene, the scene bundle
// through the resource manager, the engine scene held in it, and giving the
// bundle back.
#include <gtest/gtest.h>

#include "engine/assets/camera.h"
#include "engine/scene.h"
#include "scenes/FindUICamera.h"
#include "scenes/NormalScene.h"
#include "scenes/NormalSceneLoad.h"
#include "scenes/scene_test_support.h"

namespace tavo {
namespace {

class NormalSceneLoadTest : public test::SceneFlowTest {
 protected:
  void SetUp() override {
    SceneFlowTest::SetUp();
    // The bundle is written under the same name that Room() asks for, so the loader finds it
    // through the resource manager.
    WriteContent({"chatroom_f_01_4"});
  }
  std::shared_ptr<NormalScene> Room() {
    return std::make_shared<NormalScene>("chatroom_f_01_4", std::make_shared<NormalClass>(), "");
  }
};

// Walks one loader through the stages of a switch in order: transition scene shown, transition
// scene disposed, new scene preloaded, everything given back.
TEST_F(NormalSceneLoadTest, TheNewSceneIsReadyOnlyAfterItsBundleArrivedAndTheEngineLoadedIt) {
  auto scene = Room();
  auto loader = scene->CreateSceneLoad();
  EXPECT_EQ(scene->GetSceneLoad(), loader);

  loader->StartLoadingScene(*scene);
  // Ready is reported before a frame has run, but the transition scene becomes the active one only
  // in the next frame.
  EXPECT_TRUE(loader->IsLoadingSceneReady());
  RunFrames(1);
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "EmptyScene");
  EXPECT_FLOAT_EQ(loader->GetLoadingSceneProgress(), 1.0f);
  loader->DisposeLoadingScene();
  EXPECT_FLOAT_EQ(loader->GetLoadingSceneProgress(), 0.0f);

  EXPECT_FALSE(loader->IsNewSceneLoadReady());
  loader->StartPreLoadNewScene(scene);
  EXPECT_FALSE(loader->IsNewSceneLoadReady());
  EXPECT_FLOAT_EQ(loader->GetNewSceneLoadProgress(), 0.0f);
  // The bundle comes from a worker and is handed over in a later frame, so readiness has to be
  // polled.
  ASSERT_TRUE(RunUntil([&] { return loader->IsNewSceneLoadReady(); }));
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "chatroom_f_01_4");
  EXPECT_NE(engine::GameObject::Find("chatroom_f_01_4"), nullptr);
  EXPECT_FLOAT_EQ(loader->GetNewSceneLoadProgress(), 1.0f);
  // This single reference belongs to the loaded scene; Dispose below has to return it.
  EXPECT_EQ(Resource("chatroom_f_01_4")->refCount, 1);

  // The main camera of the new scene draws the UI camera on top.
  engine::Camera* main = engine::Camera::Main();
  ASSERT_NE(main, nullptr);
  EXPECT_NE(main->gameObject()->GetComponent<FindUICamera>(), nullptr);
  ASSERT_EQ(main->cameraStack.size(), 1u);
  EXPECT_EQ(main->cameraStack[0]->gameObject()->Name(), "cameraUI");

  scene->Dispose();
  EXPECT_EQ(scene->GetSceneLoad(), nullptr);
  EXPECT_FALSE(Resource("chatroom_f_01_4"));
  // The resource entry is gone as soon as Dispose returns, while the bundle takes further frames
  // to unload, hence the wait here and none above.
  ASSERT_TRUE(RunUntil([&] { return !Bundle("chatroom_f_01_4"); }));
  EXPECT_FALSE(engine::SceneManager::HasScene("chatroom_f_01_4"));
}

TEST_F(NormalSceneLoadTest, ABundleArrivingAfterDisposeIsGivenBackAndNoSceneLoads) {
  auto scene = Room();
  auto loader = scene->CreateSceneLoad();
  loader->StartPreLoadNewScene(scene);
  // No frame has run since the request, so the scene is disposed while its load is still under
  // way.
  scene->Dispose();
  // The bundle has to show up first. Without this wait the next one could succeed before loading
  // had begun and prove nothing.
  ASSERT_TRUE(RunUntil([&] { return Bundle("chatroom_f_01_4").has_value(); }));
  ASSERT_TRUE(RunUntil([&] { return !Bundle("chatroom_f_01_4") && OpenBundles() == 0; }));
  EXPECT_FALSE(Resource("chatroom_f_01_4"));
  EXPECT_FALSE(loader->IsNewSceneLoadReady());
  EXPECT_NE(engine::SceneManager::ActiveScene()->Name(), "chatroom_f_01_4");
}

TEST_F(NormalSceneLoadTest, ABundleArrivingAfterTheLoaderIsGoneIsGivenBack) {
  {
    // Leaving the block drops the test's references to scene and loader without a call to Dispose,
    // so the late bundle must be returned without their help.
    auto scene = Room();
    scene->CreateSceneLoad()->StartPreLoadNewScene(scene);
  }
  ASSERT_TRUE(RunUntil([&] { return Bundle("chatroom_f_01_4").has_value(); }));
  ASSERT_TRUE(RunUntil([&] { return !Bundle("chatroom_f_01_4") && OpenBundles() == 0; }));
  EXPECT_FALSE(Resource("chatroom_f_01_4"));
}

TEST_F(NormalSceneLoadTest, AMissingBundleNeverMakesTheSceneReady) {
  auto scene = std::make_shared<NormalScene>("nosuchroom", std::make_shared<NormalClass>(), "");
  auto loader = scene->CreateSceneLoad();
  loader->StartPreLoadNewScene(scene);
  // That something never happens cannot be waited for, so the load gets a fixed 30 frames in which
  // to go wrong.
  RunFrames(30);
  EXPECT_FALSE(loader->IsNewSceneLoadReady());
  EXPECT_FLOAT_EQ(loader->GetNewSceneLoadProgress(), 0.0f);
}

}  // namespace
}  // namespace tavo
