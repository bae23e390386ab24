/*
 * Loads avatars from folders written to disk for each test and checks what Avatar builds, swaps,
 * refuses and gives back. Start issues a load whose callback adds to a counter shared by the
 * fixture, and RunUntil then drives player-loop frames until the counter or a manager's state
 * shows the expected result. Loads complete over several frames, so a check made straight after a
 * call sees only what happened inside that call. The reference counts and open flags kept by
 * ResourceMgr and AssetBundleManager show whether assets were given back, and the fixture releases
 * both managers before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "avatar/Avatar.h"
#include "avatar_fixture.h"
#include "engine/application.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/dynamics/dynamics_avatar.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "scenes/ProfileMgr.h"
#include "support/module_test.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// Runs frames until `done`, letting the workers run between frames.
bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
  // The predicate is tested before each frame, so a condition that already holds runs no frame at
  // all. A predicate that is always false runs exactly maxFrames frames, which the tests use to
  // let time pass: RunUntil([] { return false; }, 5) is five frames.
  for (int i = 0; i < maxFrames && !done(); ++i) {
    engine::PlayerLoop::RunFrame();
    // Loads need real time on other threads as well as frames. Without the pause the loop could
    // use up its 3000 frames before a worker has delivered anything.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Asked once more because the last frame may have met the condition just as the limit was
  // reached.
  return done();
}

// Every count back to zero and every bundle closed.
bool AllReleased() {
  // An entry may stay listed once its count is zero, so the count is tested and not the absence of
  // the entry. Entries still loading or waiting fail even at zero, since their result has yet to
  // arrive.
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    if (r.refCount != 0 || r.state == "loading" || r.state == "waiting") return false;
  }
  for (const auto& b : AssetBundleManager::Instance().GetStates()) {
    if (b.refCount != 0 || b.open) return false;
  }
  // The engine's own list is consulted too, which catches a bundle that is still loaded although
  // the manager no longer reports it as open.
  return engine::AssetBundle::GetAllLoadedAssetBundles().empty();
}

// Gives one line per resource and bundle, streamed into failed assertions so that a timed-out load
// shows which entry it was stuck on.
std::string Describe() {
  std::string s;
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    s += "resource " + r.name + " " + r.state + " " + std::to_string(r.refCount) + "\n";
  }
  for (const auto& b : AssetBundleManager::Instance().GetStates()) {
    s += "bundle " + b.key + " " + b.state + " " + std::to_string(b.refCount) + (b.open ? " open" : "") + "\n";
  }
  return s;
}

int ChildrenNamed(engine::GameObject* parent, const std::string& name) {
  int n = 0;
  // Looks at direct children only. A child that is destroyed but still listed is skipped, so a
  // swapped-out part does not count twice.
  for (const auto& c : parent->Children()) n += !c->Destroyed() && c->Name() == name ? 1 : 0;
  return n;
}

// Holds one avatar, the content folder it loads from and the results of its callbacks. Avatar "a1"
// is written for every test; tests that need another variant write their own folder beside it.
class AvatarLoadTest : public test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    content.WritePackage();
    // The data path must point at the written package before a load runs. Both managers are then
    // released, so that no entry from an earlier test affects the counts.
    engine::Application::SetDataPath(content.Root().string());
    AssetBundleManager::Instance().OnRelease();
    ResourceMgr::Instance().OnRelease();
    kit = test::MakeAvatarKit();
    content.WriteAvatar("a1", kit, {});
  }
  void TearDown() override {
    avatar.OnRelease();
    // The avatar is released first and frames are run so that pending requests can drain before
    // the managers go. The result is ignored here; tests that care about releases assert
    // AllReleased themselves.
    RunUntil(AllReleased, 200);
    AssetBundleManager::Instance().OnRelease();
    ResourceMgr::Instance().OnRelease();
    ModuleTest::TearDown();
  }

  // Starts a load; `finished` counts the callbacks and keeps the record.
  void Start(Avatar& a, const std::vector<std::string>& urls, const std::string& material = "cloth_red",
             const std::string& decoration = "") {
    // This record is gone when Start returns, and so is a temporary url list once the caller's
    // statement ends. The callback comes frames later and is still expected to deliver 42 and
    // "seat", so the load may not depend on the caller's objects staying alive.
    ParamData p;
    p.iParam = 42;
    p.sParam = "seat";
    a.LoadModel(&urls, material, decoration, AvatarLoadFinishCallBack::FromCallable([this](const ParamData* d) {
                  ++finished;
                  if (d != nullptr) record = *d;
                }),
                &p);
  }
  bool Load(const std::vector<std::string>& urls, const std::string& material = "cloth_red",
            const std::string& decoration = "") {
    // Comparing with the count from before the call lets one test load several times. A callback
    // that already fired for an earlier load does not satisfy the wait.
    const int before = finished;
    Start(avatar, urls, material, decoration);
    return RunUntil([&] { return finished > before; });
  }
  engine::GameObject* Base() const { return avatar._baseModel.Get(); }

  test::AvatarContent content;
  test::AvatarKit kit;
  Avatar avatar;
  int finished = 0;
  ParamData record;
};

// Follows one complete load from the callback record through base model, parts, materials and
// baked head to the release at the end. The later checks dereference what the earlier ones assert,
// so their order matters.
TEST_F(AvatarLoadTest, FullLoadAssemblesTheAvatarAndCallsBackOnce) {
  ASSERT_TRUE(Load(content.Urls("a1"))) << Describe();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(record.iParam, 42);
  EXPECT_EQ(record.sParam, "seat");
  EXPECT_EQ(avatar._progress, Avatar::MAX_PROGRESS);
  engine::GameObject* base = Base();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->transform()->Position(), engine::Vec3(0.0f));
  EXPECT_NE(base->GetComponent<engine::dynamics::DynamicsAvatar>(), nullptr);

  // Parts under the base model, bound to its skeleton, one cache entry each.
  for (const auto& [part, name] : {std::pair<std::string, std::string>{"hair", kit.hair->Name()},
                                   {"cloth", kit.cloth->Name()}, {"glasses", kit.glasses->Name()}}) {
    ASSERT_TRUE(avatar._partCacheMap.contains(part)) << part;
    const Avatar::PartCache& cache = avatar._partCacheMap.at(part);
    ASSERT_TRUE(cache._mesh) << part;
    EXPECT_EQ(cache._mesh->Name(), name);
    EXPECT_EQ(cache._mesh->transform()->Parent(), base->transform());
    EXPECT_TRUE(cache._render);
    EXPECT_TRUE(base->GetComponent<engine::dynamics::DynamicsAvatar>()->IsAttached(cache._mesh.Get()));
  }
  engine::Transform* baseHead = base->transform()->Find(test::SkeletonPath("", "Head").substr(1));
  // Compares transforms, not names. Hair still bound to a skeleton of its own would also have a
  // bone named Head, but not this one.
  EXPECT_EQ(avatar._partCacheMap.at("hair")._render->bones[0].Get(), baseHead);
  // The loop above proved that three parts are present; the size proves there is no fourth entry.
  EXPECT_EQ(avatar._partCacheMap.size(), 3u);

  // The cloth wears the chosen material from "avatarmaterial".
  const auto& cloth = avatar._partCacheMap.at("cloth");
  ASSERT_TRUE(cloth._material);
  EXPECT_EQ(cloth._material->Name(), "cloth_red");
  EXPECT_EQ(cloth._render->sharedMaterials[0], cloth._material);

  // Body merged with the skin shader, head copy baked, textures on.
  auto* merged = base->transform()->Find("BodyCull")->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->sharedMaterials[0]->Name(), "body_sss_m");
  EXPECT_EQ(merged->sharedMaterials[0]->shader(), avatar.cacheShader);
  // Needed beside the comparison above, which would also hold if both shaders were null.
  ASSERT_TRUE(avatar.cacheShader);
  EXPECT_EQ(avatar.cacheShader->Name(), "Skin_SSS");
  EXPECT_EQ(avatar.cacheShader->maximumLOD, ProfileMgr::Instance().ShaderLevel());
  ASSERT_TRUE(avatar.cacheHeadMesh);
  EXPECT_EQ(avatar.HeadRenderer()->sharedMesh(), avatar.cacheHeadMesh);
  // The baked shape must live in a copy: the renderer shows cacheHeadMesh, whose vertices differ
  // from those of the kit's source mesh.
  EXPECT_NE(avatar.cacheHeadMesh->vertices, kit.headMesh->vertices);
  EXPECT_TRUE(avatar.cacheHeadFaceTexture);
  EXPECT_TRUE(avatar.cacheBodyBodyTexture);
  EXPECT_EQ(avatar._data->_faceTexturePath, content.Url("a1", "face") + "UAsset/face.png");

  // More frames change nothing: the callback fired once.
  RunUntil([] { return false; }, 5);
  EXPECT_EQ(finished, 1);

  avatar.OnRelease();
  EXPECT_TRUE(avatar._partCacheMap.empty());
  EXPECT_FALSE(avatar._baseModel);
  EXPECT_FALSE(avatar.cacheShader);
  // The avatar's own handles are empty as soon as OnRelease returns, but the counts and bundles
  // are allowed up to 100 more frames to settle.
  EXPECT_TRUE(RunUntil(AllReleased, 100)) << Describe();
}

TEST_F(AvatarLoadTest, FoldersInAnyOrderGiveTheSameAvatar) {
  std::vector<std::string> urls = content.Urls("a1");
  // next_permutation returns false when it wraps round to sorted order, so starting from the
  // sorted list is what makes the loop visit every order. Three different urls give 3! = 6 loads,
  // the number expected at the end.
  std::sort(urls.begin(), urls.end());
  std::vector<std::string> first;
  do {
    ASSERT_TRUE(Load(urls)) << Describe();
    const AvatarData& d = *avatar._data;
    std::vector<std::string> got = {d._baseModelName, d._baseModelABName, d._baseModelABFolderPath, d._hairName,
                                    d._hairABFolderPath, d._clothName, d._glassesName, d._glassesABName,
                                    d._materialName, d._materialABName, d._faceTexturePath, d._bodyTexturePath};
    for (const auto& [part, cache] : avatar._partCacheMap) got.push_back(part + "=" + cache._mesh->Name());
    // The height of the last head vertex stands for the baked face shape. to_string keeps six
    // decimals, so smaller differences go unnoticed.
    got.push_back(std::to_string(avatar.cacheHeadMesh->vertices.back().y));
    // The first order serves as the reference for the other five.
    if (first.empty()) {
      first = got;
    } else {
      EXPECT_EQ(got, first);
    }
  } while (std::next_permutation(urls.begin(), urls.end()));
  EXPECT_EQ(finished, 6);
}

TEST_F(AvatarLoadTest, FinishesWithoutHairAndGlassesFolder) {
  // The cloth is still expected without the hair folder, so its name has to come from one of the
  // two folders given here.
  ASSERT_TRUE(Load({content.Url("a1", "base"), content.Url("a1", "face")})) << Describe();
  EXPECT_FALSE(avatar._partCacheMap.contains("hair"));
  EXPECT_FALSE(avatar._partCacheMap.contains("glasses"));
  EXPECT_TRUE(avatar._partCacheMap.contains("cloth"));

  // A hair folder without glasses, and a folder that marks nothing.
  test::AvatarContent::Options o;
  o.glasses = false;
  content.WriteAvatar("a2", kit, o);
  // This folder names only a cloth, "x". The final check expects the kit's cloth name, so such a
  // folder must not override the base folder's choice.
  test::AvatarContent::WriteText(content.UAsset("a2", "other") / "avatarParts.json", "{\"szClothName\":\"x\"}");
  std::vector<std::string> urls = content.Urls("a2");
  urls.push_back(content.Url("a2", "other"));
  ASSERT_TRUE(Load(urls)) << Describe();
  EXPECT_TRUE(avatar._partCacheMap.contains("hair"));
  EXPECT_FALSE(avatar._partCacheMap.contains("glasses"));
  EXPECT_EQ(avatar._data->_clothName, kit.cloth->Name());
}

TEST_F(AvatarLoadTest, BaseWithoutClothStillFinishes) {
  test::AvatarContent::Options o;
  o.cloth = false;
  content.WriteAvatar("a2", kit, o);
  ASSERT_TRUE(Load(content.Urls("a2"))) << Describe();
  EXPECT_FALSE(avatar._partCacheMap.contains("cloth"));
  // Progress must reach its maximum even though no cloth arrives, so an absent part may not leave
  // a step outstanding.
  EXPECT_EQ(avatar._progress, Avatar::MAX_PROGRESS);
}

TEST_F(AvatarLoadTest, ClothMaterialComesFromTheDecorationFolderWhenGiven) {
  const std::string deco = content.WriteDecoration("gold", "cloth_gold");
  ASSERT_TRUE(Load(content.Urls("a1"), "cloth_gold", deco)) << Describe();
  EXPECT_EQ(avatar._data->_materialABName, "cloth_gold");
  EXPECT_EQ(avatar._data->_materialABFolderPath, deco);
  EXPECT_EQ(avatar._partCacheMap.at("cloth")._material->Name(), "cloth_gold");
  // The flags are gathered over the whole list because the order of the entries is not relied on.
  // Together they show that the material came from the decoration bundle and that the package
  // bundle was not held open as well.
  bool decorationOpen = false, packageOpen = false;
  for (const auto& b : AssetBundleManager::Instance().GetStates()) {
    decorationOpen = decorationOpen || (b.key == "cloth_gold" && b.open);
    packageOpen = packageOpen || (b.key == "avatarmaterial" && b.open);
  }
  EXPECT_TRUE(decorationOpen);
  EXPECT_FALSE(packageOpen);

  // Loads again on the same avatar with an empty decoration. Bundle name and folder must both go
  // back to the package values instead of keeping those of "cloth_gold".
  ASSERT_TRUE(Load(content.Urls("a1"), "cloth_blue", "")) << Describe();
  EXPECT_EQ(avatar._data->_materialABName, "avatarmaterial");
  EXPECT_EQ(avatar._data->_materialABFolderPath, "");
  EXPECT_EQ(avatar._partCacheMap.at("cloth")._material->Name(), "cloth_blue");
}

TEST_F(AvatarLoadTest, TwoHairSwapsLeaveOneHairAndOneCacheEntry) {
  ASSERT_TRUE(Load(content.Urls("a1"))) << Describe();
  test::AvatarKit other = test::MakeAvatarKit("b");
  test::AvatarContent::WriteBundle(content.UAsset("b", "hair"), other.hair->Name() + "_bundle",
                                   other.bundles.at(other.hair->Name() + "_bundle"));
  int swaps = 0;
  auto done = AvatarChangeCallBack::FromCallable([&] { ++swaps; });
  const std::string folder = content.UAsset("b", "hair").string() + "/";
  // Both swaps are requested with no frame between them, so the second is asked for before a frame
  // has run for the first. They share one callback, and a count of 2 means both have reported.
  avatar.ChangeHair(other.hair->Name(), other.hair->Name() + "_bundle", folder, done);
  avatar.ChangeHair(kit.hair->Name(), kit.hair->Name() + "_bundle", content.UAsset("a1", "hair").string() + "/", done);
  ASSERT_TRUE(RunUntil([&] { return swaps == 2; })) << Describe();
  RunUntil([] { return false; }, 2);
  engine::GameObject* base = Base();
  // Adding up both names tests for one hair in total. This relies on the two kits naming their
  // hair differently; with equal names a single child would be counted twice.
  EXPECT_EQ(ChildrenNamed(base, kit.hair->Name()) + ChildrenNamed(base, other.hair->Name()), 1);
  EXPECT_EQ(std::count_if(avatar._partCacheMap.begin(), avatar._partCacheMap.end(),
                          [](const auto& e) { return e.first == "hair"; }),
            1);
  // Hair, cloth and glasses make three. Four would mean that the replaced hair stayed attached.
  EXPECT_EQ(base->GetComponent<engine::dynamics::DynamicsAvatar>()->AttachedCount(), 3);
  // Only the last hair is held; the first swap's is given back.
  int held = 0;
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    if (r.name == kit.hair->Name() || r.name == other.hair->Name()) held += r.refCount;
  }
  EXPECT_EQ(held, 1);
  // The base head has the strand of exactly one hair.
  engine::Transform* head = base->transform()->Find(test::SkeletonPath("", "Head").substr(1));
  int strands = 0;
  for (int i = 0; i < head->ChildCount(); ++i) strands += head->GetChild(i)->gameObject()->Name() == "hair_01" ? 1 : 0;
  // Swapping hair also has to remove the bones it added under the base head. A leftover from the
  // first swap would make this 2.
  EXPECT_EQ(strands, 1);
}

TEST_F(AvatarLoadTest, MaterialSwapGivesTheOldMaterialBack) {
  ASSERT_TRUE(Load(content.Urls("a1"))) << Describe();
  int swaps = 0;
  avatar.ChangeMaterial("cloth", "cloth_blue", "avatarmaterial", "", AvatarChangeCallBack::FromCallable([&] { ++swaps; }));
  ASSERT_TRUE(RunUntil([&] { return swaps == 1; }));
  EXPECT_EQ(avatar._partCacheMap.at("cloth")._material->Name(), "cloth_blue");
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    if (r.name == "cloth_red" || r.name == "cloth_blue") {
      // The new material is held once by the avatar, and the old one must be back at zero even if
      // its entry is still listed.
      EXPECT_EQ(r.refCount, r.name == "cloth_blue" ? 1 : 0) << r.name;
    }
  }
  // A part with no renderer: nothing is asked for, no callback.
  avatar.ChangeMaterial("no_such_part", "cloth_red", "avatarmaterial", "", AvatarChangeCallBack::FromCallable([&] { ++swaps; }));
  RunUntil([] { return false; }, 5);
  EXPECT_EQ(swaps, 1);
}

TEST_F(AvatarLoadTest, MaterialForARendererGoneMeanwhileIsGivenBack) {
  ASSERT_TRUE(Load(content.Urls("a1"))) << Describe();
  test::LogCapture log;
  int swaps = 0;
  avatar.ChangeMaterial("cloth", "cloth_blue", "avatarmaterial", "", AvatarChangeCallBack::FromCallable([&] { ++swaps; }));
  // Removes the renderer before any frame has run, so the requested material arrives with no
  // target. The callback is still expected, while the cache entry ends up empty and neither cloth
  // material stays referenced.
  engine::GameObject::DestroyImmediate(avatar._partCacheMap.at("cloth")._render->gameObject());
  ASSERT_TRUE(RunUntil([&] { return swaps == 1; }));
  // The colon after LogError is a full-width character, here and in the other expected messages.
  // Typing a plain colon instead would break the match.
  EXPECT_TRUE(log.Contains("E Tavo: LogError： DoChangeMaterial but can`t get meshRender"));
  EXPECT_FALSE(avatar._partCacheMap.at("cloth")._material);
  RunUntil([] { return false; }, 2);
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    if (r.name == "cloth_red" || r.name == "cloth_blue") {
      EXPECT_EQ(r.refCount, 0) << r.name;
    }
  }
}

TEST_F(AvatarLoadTest, SwapsBeforeALoadAreRefused) {
  test::LogCapture log;
  int calls = 0;
  avatar.ChangeHair("hair_x", "hair_x_bundle", "", AvatarChangeCallBack::FromCallable([&] { ++calls; }));
  avatar.ChangeMaterial("cloth", "cloth_red", "avatarmaterial", "", AvatarChangeCallBack::FromCallable([&] { ++calls; }));
  RunUntil([] { return false; }, 3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(log.Contains("E Tavo: LogError： DoChangeMesh Error:Avatar has not been inited! head name is:hair_x"));
  EXPECT_TRUE(log.Contains("E Tavo: LogError： ChangeMaterial Error:Avatar has not been inited! material name is:cloth_red"));
  // An empty list shows that the refusal came before any asset was requested, not after a failed
  // load.
  EXPECT_TRUE(ResourceMgr::Instance().GetStates().empty());
}

TEST_F(AvatarLoadTest, ReleaseOnAFreshAvatarAndAbsentUrlsDoNothing) {
  test::LogCapture log;
  Avatar fresh;
  fresh.OnRelease();
  EXPECT_TRUE(fresh._partCacheMap.empty());
  EXPECT_FALSE(fresh._baseModel);
  // A null url list is expected to be ignored silently: no callback, no request and, unlike a swap
  // before a load, no log line.
  fresh.LoadModel(nullptr, "cloth_red", "", AvatarLoadFinishCallBack::FromCallable([&](const ParamData*) { ++finished; }),
                  nullptr);
  RunUntil([] { return false; }, 3);
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(ResourceMgr::Instance().GetStates().empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(AvatarLoadTest, FolderFilesThatCannotBeReadStopTheLoad) {
  // Gives the first case a loaded avatar to release. Later cases start from the empty avatar that
  // the failed load before them left behind.
  ASSERT_TRUE(Load(content.Urls("a1"))) << Describe();
  struct Case {
    const char* file;
    const char* text;  // nullptr: no file
    const char* error;
  } cases[] = {
      {"avatarParts.json", nullptr, "LoadModel Error:cannot read "},
      {"avatarParts.json", "{\"szHairName\": ", "LoadModel Error:cannot parse "},
      {"avatarParts.json", "{\"szBoneName\": 1}", "LoadModel Error:cannot parse "},
      {"config.json", nullptr, "LoadModel Error:cannot read "},
      {"config.json", "{\"blend_shapes\": []}", "LoadModel Error:cannot parse "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.text ? c.text : "missing"));
    // Rewrites the whole folder each time, so the file removed or damaged by the previous case is
    // back and only one file is wrong. Two of the texts are well-formed JSON with a value of the
    // wrong type, and these too must be reported as parse errors.
    content.WriteAvatar("bad", kit, {});
    const fs::path file = content.UAsset("bad", "face") / c.file;
    if (c.text == nullptr) {
      fs::remove(file);
    } else {
      test::AvatarContent::WriteText(file, c.text);
    }
    test::LogCapture log;
    const int before = finished;
    Start(avatar, content.Urls("bad"));
    // Checked before any frame runs, so the files must be read and rejected inside LoadModel
    // itself. The message has to end in the path of the damaged file.
    EXPECT_TRUE(log.Contains("E Tavo: LogError： " + std::string(c.error) + file.string())) << log.lines.size();
    // What the avatar held is released, nothing new is asked for, no callback.
    EXPECT_FALSE(avatar._baseModel);
    EXPECT_TRUE(avatar.shapList.empty());
    EXPECT_TRUE(RunUntil(AllReleased, 100)) << Describe();
    EXPECT_EQ(finished, before);
  }
}

TEST_F(AvatarLoadTest, TextureNamesThatLeaveTheirFolderAreRefused) {
  test::AvatarContent::Options o;
  // One name climbs out with "..", the other is absolute. Both are refused, yet the load still
  // finishes: only the textures are dropped, leaving empty paths and empty caches.
  o.faceTexture = "../../../base/UAsset/avatarParts.json";
  o.bodyTexture = "/etc/passwd";
  content.WriteAvatar("a2", kit, o);
  test::LogCapture log;
  ASSERT_TRUE(Load(content.Urls("a2"))) << Describe();
  EXPECT_TRUE(log.Contains("LoadModel Error:refused texture file name \"../../../base/UAsset/avatarParts.json\""));
  EXPECT_TRUE(log.Contains("LoadModel Error:refused texture file name \"/etc/passwd\""));
  EXPECT_EQ(avatar._data->_faceTexturePath, "");
  EXPECT_EQ(avatar._data->_bodyTexturePath, "");
  EXPECT_FALSE(avatar.cacheHeadFaceTexture);
  EXPECT_FALSE(avatar.cacheBodyBodyTexture);
}

TEST_F(AvatarLoadTest, ReleaseDuringALoadGivesBackWhatArrivesLater) {
  // Released before anything arrived, and again after the base model came.
  for (int framesBeforeRelease : {0, 1, 3, 6, 10, 20}) {
    SCOPED_TRACE(framesBeforeRelease);
    const int before = finished;
    Start(avatar, content.Urls("a1"));
    RunUntil([] { return false; }, framesBeforeRelease);
    // With more frames the load may already be complete, and then there is nothing pending to
    // interrupt. The next round simply loads over it.
    if (finished > before) continue;
    avatar.OnRelease();
    // Uses the full frame limit because requests still under way must first arrive before they can
    // be given back.
    EXPECT_TRUE(RunUntil(AllReleased)) << Describe();
    EXPECT_EQ(finished, before);
  }
}

TEST_F(AvatarLoadTest, ASecondLoadReplacesTheFirstOne) {
  Start(avatar, content.Urls("a1"));
  RunUntil([] { return false; }, 4);
  ASSERT_TRUE(Load(content.Urls("a1"))) << Describe();
  // Runs on after the second load has finished, so that late arrivals of the first one would show
  // up as an extra callback, reference or base model.
  RunUntil([] { return false; }, 30);
  EXPECT_EQ(finished, 1);
  int bases = 0;
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    if (r.name == kit.base->Name()) bases = r.refCount;
  }
  // The remaining reference belongs to the second load. A value of 2 would mean the replaced load
  // never returned its own.
  EXPECT_EQ(bases, 1);
  EXPECT_EQ(engine::FindObjectsOfType<engine::dynamics::DynamicsAvatar>().size(), 1u);
}

TEST_F(AvatarLoadTest, DestroyingTheAvatarMidLoadLeaksNothing) {
  {
    Avatar shortLived;
    Start(shortLived, content.Urls("a1"));
    RunUntil([] { return false; }, 3);
    shortLived.OnRelease();
  }
  {
    // Destroyed without OnRelease: what arrives afterwards is given back.
    Avatar gone;
    // The avatar is destroyed at the closing brace before a single frame has run, so its requests
    // outlive it. The callback captures the fixture, which still exists, and must not be called.
    Start(gone, content.Urls("a1"));
  }
  EXPECT_TRUE(RunUntil(AllReleased)) << Describe();
  EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace tavo
