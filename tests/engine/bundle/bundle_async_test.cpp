#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "../core/test_support.h"
#include "bundle_test_support.h"
#include "engine/application.h"
#include "engine/assets/decode_budget.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/assets/template.h"
#include "engine/assets/texture2d.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/game_object.h"
#include "engine/io/files.h"
#include "engine/io/worker_pool.h"
#include "engine/player_loop.h"
#include "engine/scene.h"

namespace engine {
namespace {

class BundleAsyncTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    old_ = Application::DataPath();
    Application::SetDataPath(dir.path());
    std::filesystem::create_directories(dir.path() + "/assets/Android");
    dir.Write("assets/Android/avatar", test::WriteBundle("avatar", sample.All()));
  }
  void TearDown() override {
    Application::SetDataPath(old_);
    EngineTest::TearDown();
  }
  test::TempDir dir;
  test::SampleAssets sample = test::MakeSampleAssets();

 private:
  std::string old_;
};

TEST_F(BundleAsyncTest, OpensOnAWorkerAndArrivesAtTheNextFrameEnd) {
  auto request = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("avatar"), 421);
  EXPECT_FALSE(request->isDone());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PlayerLoop::RunFrame();
  }
  ASSERT_TRUE(request->isDone());
  auto bundle = request->assetBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->BundleName(), "avatar");
  EXPECT_NE(bundle->LoadAsset<Template>("player_name"), nullptr);
  bundle->Unload(true);
}

TEST_F(BundleAsyncTest, AskingForTheBundleEarlyCompletesAtOnce) {
  auto request = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("avatar"), 421);
  auto bundle = request->assetBundle();
  EXPECT_TRUE(request->isDone());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(request->assetBundle(), bundle);
  bundle->Unload(true);
}

TEST_F(BundleAsyncTest, AFailedOpenYieldsNothingAndSaysWhy) {
  dir.Write("assets/Android/broken", std::vector<uint8_t>(500, 7));
  test::LogCapture log;
  auto missing = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("absent"), 421);
  auto broken = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("broken"), 421);
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_EQ(broken->assetBundle(), nullptr);
  EXPECT_TRUE(missing->isDone());
  EXPECT_TRUE(log.Contains("E AssetBundle open " + io::PackageBundlePath("absent") + ": No such file or directory"));
  EXPECT_TRUE(log.Contains("E AssetBundle open " + io::PackageBundlePath("broken") + ": not a bundle (wrong magic)"));
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

// The open in flight must not keep its request alive: a request dropped by a
// record that was released is freed at once, and what its worker opened is
// closed when the job is handed back (or at exit), never leaked.
TEST_F(BundleAsyncTest, ADroppedRequestIsFreedAndItsOpenIsDiscarded) {
  std::weak_ptr<AssetBundleCreateRequest> weak;
  {
    auto request = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("avatar"), 421);
    weak = request;
  }
  EXPECT_TRUE(weak.expired());
  io::WaitForWorkers();
  io::Poll();
  EXPECT_EQ(io::PendingCount(), 0);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

// Loads that must not decode on the main thread: a material's texture is
// checked and handed out empty, its pixels decoded on a worker and set at the
// Poll() after, inside the budget all along; one that does not decode stays
// empty with an error line.
TEST_F(BundleAsyncTest, TexturesTakenWithAMaterialDecodeOnAWorkerAndArriveAtThePoll) {
  bundle::BundleWriter writer("skin");
  auto texture = std::make_shared<Texture2D>("skin_tex");
  texture->SetPixels(16, 8, std::vector<uint8_t>(16 * 8 * 4, 90));
  texture->wrapMode = TextureWrapMode::Clamp;
  Material material(nullptr, "skin_mat");
  material.SetTexture("_BaseMap", texture);
  for (const Asset* asset : {static_cast<const Asset*>(texture.get()), static_cast<const Asset*>(&material)}) {
    const Status added = writer.Add(*asset, bundle::Compression::Zstd);
    ASSERT_TRUE(added) << added.Error();
  }
  const Status written = writer.WriteFile(dir.path() + "/skin");
  ASSERT_TRUE(written) << written.Error();
  texture.reset();

  auto ab = AssetBundle::LoadFromFile(dir.path() + "/skin", bundle::kPreambleSize);
  ASSERT_NE(ab, nullptr);
  const uint64_t heldBefore = DecodedTextureBytes();
  auto taken = AssetCast<Material>(ab->LoadAsset("skin_mat", AssetType::Material, AssetBundle::TextureDecoding::OnWorker));
  ASSERT_NE(taken, nullptr);
  const std::shared_ptr<Texture2D> pending = taken->GetTexture("_BaseMap");
  ASSERT_NE(pending, nullptr);
  const uint64_t ticket = AssetBundle::TextureDecodeTicket();
  EXPECT_FALSE(AssetBundle::TextureDecodesDone(ticket));
  EXPECT_EQ(pending->width(), 0) << "nothing was decoded on this thread";
  EXPECT_EQ(DecodedTextureBytes() - heldBefore, 16u * 8 * 4) << "its size counts in the budget at once";
  EXPECT_EQ(ab->LoadAsset<Texture2D>("skin_tex"), pending) << "the bundle hands out the same texture";

  io::WaitForWorkers();
  io::Poll();
  EXPECT_TRUE(AssetBundle::TextureDecodesDone(ticket));
  ASSERT_EQ(pending->width(), 16);
  EXPECT_EQ(pending->height(), 8);
  EXPECT_EQ(pending->pixels()[0], 90);
  EXPECT_EQ(pending->wrapMode, TextureWrapMode::Clamp);
  EXPECT_EQ(DecodedTextureBytes() - heldBefore, 16u * 8 * 4);
  ab->Unload(true);
}

// A scene from a bundle is built at once with its textures empty; they decode
// on workers, and the load completes at the first frame after their pixels
// came in at a Poll(), so whoever waits for it never sees the scene bare.
TEST_F(BundleAsyncTest, ASceneFromABundleDecodesItsTexturesOffTheMainThreadAndCompletesOnceTheyAreIn) {
  bundle::BundleWriter writer("wall_room");
  auto texture = std::make_shared<Texture2D>("wall_tex");
  texture->SetPixels(16, 8, std::vector<uint8_t>(16 * 8 * 4, 120));
  Material material(nullptr, "wall_mat");
  material.SetTexture("_BaseMap", texture);
  Template scene("WallRoom", AssetType::SceneTemplate);
  TemplateNode wall{"Wall"};
  ComponentDescription renderer;
  renderer.type = "MeshRenderer";
  renderer.assets = {{"materials", {{AssetType::Material, "wall_mat", nullptr}}}};
  wall.components = {renderer};
  scene.roots = {wall};
  for (const Asset* asset : {static_cast<const Asset*>(texture.get()), static_cast<const Asset*>(&material),
                             static_cast<const Asset*>(&scene)}) {
    const Status added = writer.Add(*asset, bundle::Compression::Zstd);
    ASSERT_TRUE(added) << added.Error();
  }
  const Status written = writer.WriteFile(dir.path() + "/wall_room");
  ASSERT_TRUE(written) << written.Error();
  texture.reset();
  auto ab = AssetBundle::LoadFromFile(dir.path() + "/wall_room", bundle::kPreambleSize);
  ASSERT_NE(ab, nullptr);

  // The local workers held busy: the decode waits in their queue, so the
  // frames below cannot hand its pixels back early.
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 8; ++i) io::RunAsync([released] { released.wait(); }, [] {});

  AsyncOperationPtr first = SceneManager::LoadSceneAsync("WallRoom");
  PlayerLoop::RunFrame();
  GameObject* built = GameObject::Find("Wall");
  ASSERT_NE(built, nullptr);
  ASSERT_NE(built->GetComponent<MeshRenderer>(), nullptr);
  ASSERT_EQ(built->GetComponent<MeshRenderer>()->sharedMaterials.size(), 1u);
  const std::shared_ptr<Texture2D> shown = built->GetComponent<MeshRenderer>()->sharedMaterials[0]->GetTexture("_BaseMap");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width(), 0) << "nothing was decoded on this thread";
  EXPECT_FALSE(first->IsDone());
  // A second load asked for meanwhile finds the texture taken already, but
  // still completes after the first.
  AsyncOperationPtr second = SceneManager::LoadSceneAsync("WallRoom");
  PlayerLoop::RunFrame();
  EXPECT_FALSE(first->IsDone());
  EXPECT_FALSE(second->IsDone());

  release.set_value();
  io::WaitForWorkers();
  EXPECT_EQ(shown->width(), 0) << "the pixels move in at the Poll only";
  io::Poll();
  ASSERT_EQ(shown->width(), 16);
  EXPECT_EQ(shown->pixels()[0], 120);
  PlayerLoop::RunFrame();
  EXPECT_TRUE(first->IsDone());
  EXPECT_TRUE(second->IsDone());
  ab->Unload(true);
}

// A bundle opened for a prefab decodes the prefab's meshes on the opening
// worker: its load takes them as they are (made before it), shared as any
// loaded mesh. A mesh that fails there is decoded again by the load, which
// fails with the same lines as a load from a bundle opened without it.
TEST_F(BundleAsyncTest, APrefabsMeshesDecodeOffTheMainThreadAndFailAsTheyWouldHere) {
  const auto open = [](const std::string& name, bool forThePrefab) {
    auto request = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath(name), bundle::kPreambleSize,
                                                               {}, forThePrefab ? "player_name" : "");
    return request->assetBundle();
  };
  std::vector<uint8_t> bytes = *io::ReadAllBytes(io::PackageBundlePath("avatar"));
  {
    auto probe = AssetBundle::LoadFromFile(io::PackageBundlePath("avatar"), bundle::kPreambleSize);
    ASSERT_NE(probe, nullptr);
    for (const bundle::EntryInfo& e : probe->Entries()) {
      if (e.name == "head" && e.type == AssetType::Mesh) bytes[bundle::kPreambleSize + e.offset + e.size / 2] ^= 0xff;
    }
    probe->Unload(true);
  }
  dir.Write("assets/Android/broken_avatar", bytes);

  std::vector<std::string> brokenLines[2];
  for (const bool forThePrefab : {false, true}) {
    SCOPED_TRACE(forThePrefab ? "opened for the prefab" : "opened alone");
    auto ab = open("avatar", forThePrefab);
    ASSERT_NE(ab, nullptr);
    EXPECT_FALSE(ab->IsLoaded("head", AssetType::Mesh));
    const Object madeNow("made on the main thread before the load");
    auto prefab = ab->LoadAsset<Template>("player_name");
    ASSERT_NE(prefab, nullptr);
    const auto* refs = prefab->roots[0].components[0].Assets("mesh");
    ASSERT_NE(refs, nullptr);
    const std::shared_ptr<Asset> mesh = (*refs)[0].asset;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->InstanceId() < madeNow.InstanceId(), forThePrefab) << "decoded before the load";
    EXPECT_EQ(ab->LoadAsset<Mesh>("head"), mesh);
    ab->Unload(true);

    auto broken = open("broken_avatar", forThePrefab);
    ASSERT_NE(broken, nullptr);
    test::LogCapture log;
    EXPECT_EQ(broken->LoadAsset<Template>("player_name"), nullptr);
    brokenLines[forThePrefab ? 1 : 0] = log.lines;
    broken->Unload(true);
  }
  EXPECT_TRUE(std::any_of(brokenLines[0].begin(), brokenLines[0].end(), [](const std::string& line) {
    return line.find("'head' (mesh): checksum mismatch") != std::string::npos;
  }));
  EXPECT_EQ(brokenLines[1], brokenLines[0]);
}

}  // namespace
}  // namespace engine
