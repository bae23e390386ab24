// Scenes held in bundles: known to the scene manager while their bundle is
// open, built from the bundle's scene template when loaded.
#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "engine/assets/template.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/game_object.h"
#include "engine/scene.h"

namespace engine {
namespace {

std::vector<uint8_t> SceneBundle(const std::string& sceneName) {
  Template scene(sceneName, AssetType::SceneTemplate);
  TemplateNode room;
  room.name = "Room";
  TemplateNode seat;
  seat.name = "Seat01";
  room.children.push_back(seat);
  TemplateNode light;
  light.name = "Light";
  scene.roots = {room, light};
  bundle::BundleWriter writer(sceneName);
  const Status added = writer.Add(scene, bundle::Compression::Zstd);
  EXPECT_TRUE(added) << added.Error();
  return writer.Finish();
}

class BundleScenes : public test::EngineTest {};

TEST_F(BundleScenes, ASceneOfAnOpenBundleLoadsByNameUntilTheBundleIsUnloaded) {
  EXPECT_FALSE(SceneManager::HasScene("RoomScene"));
  auto bundle = AssetBundle::LoadFromMemory(SceneBundle("RoomScene"));
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(SceneManager::HasScene("RoomScene"));

  AsyncOperationPtr op = SceneManager::LoadSceneAsync("RoomScene");
  PlayerLoop::RunFrame();
  ASSERT_TRUE(op->IsDone());
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "RoomScene");
  EXPECT_NE(GameObject::Find("Room/Seat01"), nullptr);
  EXPECT_NE(GameObject::Find("Light"), nullptr);

  bundle->Unload(true);
  EXPECT_FALSE(SceneManager::HasScene("RoomScene"));
}

TEST_F(BundleScenes, ABundleUnloadedBetweenRequestAndBuildBuildsNothing) {
  auto bundle = AssetBundle::LoadFromMemory(SceneBundle("Gone"));
  ASSERT_NE(bundle, nullptr);
  AsyncOperationPtr op = SceneManager::LoadSceneAsync("Gone");
  bundle->Unload(true);
  bundle.reset();
  test::LogCapture log;
  PlayerLoop::RunFrame();
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(GameObject::Find("Room"), nullptr);
  EXPECT_TRUE(log.Contains("Scene 'Gone': its bundle was unloaded before the scene was built"));
}

}  // namespace
}  // namespace engine
