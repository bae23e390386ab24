// The sample content's six avatars, loaded side by side as a chat room does,
// then released: every count the avatars took goes back to zero.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "avatar/Avatar.h"
#include "engine/application.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/dynamics/dynamics_avatar.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "support/module_test.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// One avatar of index.json: its id, asset folders and the names its parts are expected to have. An
// empty glasses name means that the avatar wears none.
struct Entry {
  std::string id;
  std::vector<std::string> urls;
  std::string hair, cloth, glasses, base;
};

class AvatarContentTest : public test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // The content folder is fixed at build time by a macro.
    root = fs::path(TAVO_CONTENT_DIR);
    std::ifstream in(root / "index.json");
    ASSERT_TRUE(in) << root;
    index = nlohmann::json::parse(in);
    engine::Application::SetDataPath(root.string());
    // Both managers are singletons and outlive a test. Emptying them here and again at tear-down
    // keeps one test's entries out of the counts of the next.
    AssetBundleManager::Instance().OnRelease();
    ResourceMgr::Instance().OnRelease();
    for (const auto& a : index["avatars"]) {
      // Each of these keys must be present and hold a string, because the JSON library throws when
      // another type is converted; a missing pair of glasses is therefore an empty string, not
      // null.
      Entry e{a["id"], {}, a["hair"], a["cloth"], a["glasses"], a["baseModel"]};
      for (const auto& u : a["assetURLs"]) e.urls.push_back((root / u.get<std::string>()).string());
      // The host's URLs end with a separator.
      for (auto& u : e.urls) {
        if (u.back() != '/') u += '/';
      }
      avatars.push_back(e);
    }
  }
  void TearDown() override {
    AssetBundleManager::Instance().OnRelease();
    ResourceMgr::Instance().OnRelease();
    ModuleTest::TearDown();
  }
  // Runs frames until the condition holds. The short sleep gives worker threads time to get on;
  // 5000 rounds of 200 microseconds allow at least a second. The condition is asked once more at
  // the end, so success in the very last frame counts.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 5000) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  // True when no resource or bundle has a reference left, nothing is still loading or waiting, and
  // the engine itself lists no loaded bundle. The states matter as well as the counts, since a
  // load under way could still open something.
  static bool AllReleased() {
    for (const auto& r : ResourceMgr::Instance().GetStates()) {
      if (r.refCount != 0 || r.state == "loading" || r.state == "waiting") return false;
    }
    for (const auto& b : AssetBundleManager::Instance().GetStates()) {
      if (b.refCount != 0 || b.open) return false;
    }
    return engine::AssetBundle::GetAllLoadedAssetBundles().empty();
  }

  fs::path root;
  nlohmann::json index;
  std::vector<Entry> avatars;
};

TEST_F(AvatarContentTest, SixAvatarsLoadAndReleaseEverything) {
  // The loop below indexes six entries, so a smaller index must stop the test here.
  ASSERT_GE(avatars.size(), 6u);
  const std::string material = index["materials"][0];
  const std::string decoMaterial = index["decorations"][0]["material"];
  const std::string decoFolder = (root / index["decorations"][0]["folder"].get<std::string>()).string();
  std::vector<std::unique_ptr<Avatar>> loaded;
  int finished = 0;
  std::vector<int> seats;
  for (size_t i = 0; i < 6; ++i) {
    auto a = std::make_unique<Avatar>();
    ParamData p;
    // The seat number goes through the load and comes back in the callback. This parameter block
    // ends with the loop round, while the callback may run frames later.
    p.iParam = static_cast<int32_t>(i);
    // One wears a decoration material from its own folder.
    const bool deco = i == 1;
    // Avatar 1 takes the decoration material and its folder, the others the common material and an
    // empty folder. The loads overlap, since no frame is run between them.
    a->LoadModel(&avatars[i].urls, deco ? decoMaterial : material, deco ? decoFolder + "/" : "",
                 AvatarLoadFinishCallBack::FromCallable([&](const ParamData* d) {
                   ++finished;
                   seats.push_back(d->iParam);
                 }),
                 &p);
    loaded.push_back(std::move(a));
  }
  ASSERT_TRUE(RunUntil([&] { return finished == 6; }));
  // The loads may finish in any order, so the seats are sorted before the comparison; each must
  // have reported exactly once.
  std::sort(seats.begin(), seats.end());
  EXPECT_EQ(seats, (std::vector<int>{0, 1, 2, 3, 4, 5}));

  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(avatars[i].id);
    Avatar& a = *loaded[i];
    engine::GameObject* base = a._baseModel.Get();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->Name(), avatars[i].base);
    EXPECT_EQ(base->transform()->Position(), engine::Vec3(0.0f));
    EXPECT_EQ(a._partCacheMap.contains("glasses"), !avatars[i].glasses.empty());
    ASSERT_TRUE(a._partCacheMap.contains("hair"));
    ASSERT_TRUE(a._partCacheMap.contains("cloth"));
    // Shows that the decoration reached seat 1 and did not leak into the avatars loaded beside it.
    EXPECT_EQ(a._partCacheMap.at("cloth")._material->Name(), i == 1 ? decoMaterial : material);
    // Parts follow the base skeleton: every bound bone lies below the base model.
    auto* dynamics = base->GetComponent<engine::dynamics::DynamicsAvatar>();
    for (const auto& [part, cache] : a._partCacheMap) {
      EXPECT_TRUE(dynamics->IsAttached(cache._mesh.Get())) << part;
      for (const auto& bone : cache._render->bones) {
        ASSERT_TRUE(bone) << part;
        bool below = false;
        // Climbs the parents up to the scene root. A bone still bound to the skeleton copy that
        // came with its part would never meet the base model.
        for (engine::Transform* t = bone.Get(); t != nullptr; t = t->Parent()) below = below || t == base->transform();
        EXPECT_TRUE(below) << part << " " << bone->gameObject()->Name();
      }
    }
    // The merged body and the head's own baked copy.
    auto* body = base->transform()->Find("BodyCull")->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->sharedMesh()->VertexCount(), 0);
    EXPECT_EQ(body->sharedMaterials[0]->Name(), "body_sss_m");
    ASSERT_TRUE(a.cacheHeadMesh);
    EXPECT_EQ(a.HeadRenderer()->sharedMesh(), a.cacheHeadMesh);
    EXPECT_TRUE(a.cacheHeadFaceTexture);
    EXPECT_TRUE(a.cacheBodyBodyTexture);
  }
  // The heads are each their own: baking one face changed no other.
  EXPECT_NE(loaded[0]->cacheHeadMesh, loaded[3]->cacheHeadMesh);

  // A few frames of animation and springs, then everything goes back.
  RunFrames(10);
  // Released only after some frames, so that animation and springs are running when the parts are
  // taken away.
  for (auto& a : loaded) a->OnRelease();
  EXPECT_TRUE(RunUntil(AllReleased, 200));
  // AllReleased gives a bare yes or no; these loops name the resource or bundle that is still
  // held.
  for (const auto& r : ResourceMgr::Instance().GetStates()) EXPECT_EQ(r.refCount, 0) << r.name;
  for (const auto& b : AssetBundleManager::Instance().GetStates()) {
    EXPECT_EQ(b.refCount, 0) << b.key;
    EXPECT_FALSE(b.open) << b.key;
  }
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_TRUE(engine::FindObjectsOfType<engine::dynamics::DynamicsAvatar>().empty());
}

TEST_F(AvatarContentTest, PonytailBonesSpringOnTheBaseSkeleton) {
  // A single avatar loads one entry after another without a release in between, so each load also
  // replaces the model before it.
  Avatar a;
  int finished = 0;
  bool anySprings = false;
  for (const Entry& e : avatars) {
    a.LoadModel(&e.urls, index["materials"][0].get<std::string>(), "",
                AvatarLoadFinishCallBack::FromCallable([&](const ParamData*) { ++finished; }), nullptr);
    ASSERT_TRUE(RunUntil([&] { return finished > 0; })) << e.id;
    // Reset for the next round, or the wait there would end before its load had finished.
    finished = 0;
    // Fetched anew in each round, because the component belongs to the base model of the current
    // load.
    auto* dynamics = a._baseModel->GetComponent<engine::dynamics::DynamicsAvatar>();
    const auto* springs = dynamics->Springs(a._partCacheMap.at("hair")._mesh.Get());
    ASSERT_NE(springs, nullptr);
    // Hair without joints is valid and skipped. The flag makes the test fail if that holds for the
    // whole content, as nothing would have been tried then.
    if (springs->Joints().empty()) continue;
    anySprings = true;
    engine::Transform* head = a._baseModel->transform()->Find("root/Hips/Spine/Spine1/Spine2/Neck/Head");
    ASSERT_NE(head, nullptr);
    // Turning the head by 40 degrees in one go gives the springs a jolt to react to for 30 frames.
    head->localRotation = engine::QuatAngleAxis(40.0f, engine::kUp);
    RunFrames(30);
    for (const auto& j : springs->Joints()) {
      ASSERT_TRUE(j.bone);
      const engine::Quat q = j.bone->localRotation;
      // Only finite values are asked for: a spring that blows up shows as infinity or NaN, and the
      // exact pose is left open.
      EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    }
  }
  EXPECT_TRUE(anySprings) << "no avatar of the sample content has spring bones";
  a.OnRelease();
  EXPECT_TRUE(RunUntil(AllReleased, 200));
}

}  // namespace
}  // namespace tavo
