#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/component.h"
#include "frame/ClientLog.h"
#include "resources/ResourceMgr.h"
#include "resources/resource_test_support.h"

namespace tavo {
namespace {

// What one callback received.
struct Delivery {
  std::string tag;
  ResObject object;
  std::optional<ParamData> param;
  int frame = 0;
};

struct Deliveries {
  std::vector<Delivery> got;
  FinishLoadObjectHandler Make(std::string tag) {
    return FinishLoadObjectHandler::FromCallable([this, tag](ResObject o, const ParamData* p) {
      got.push_back({tag, std::move(o), p ? std::optional<ParamData>(*p) : std::nullopt,
                     engine::Application::FrameCount()});
    });
  }
};

class ResourceMgrTest : public test::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    content.WriteBundle("alpha");
    content.WriteBundle("beta");
    content.WriteBundle("scene1", test::BundleContent::SceneAssets("scene1"));
    content.WriteManifest({{"alpha", {}}, {"beta", {}}, {"scene1", {}}});
    Reset();
  }
  ResourceMgr& rm = ResourceMgr::Instance();
};

TEST_F(ResourceMgrTest, TwoRequestsInOneFrameOpenTheBundleOnceAndGetTwoInstances) {
  test::LogCapture log;
  ClientLog::Instance().m_EnableLog = true;
  Deliveries d;
  ParamData p1;
  p1.iParam = 7;
  p1.sParam = "seat 7";
  ParamData p2;
  p2.bParam3 = true;
  p2.fParam2 = 0.5f;
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("a"), "", "", &p1);
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("b"), "", "", &p2);
  ClientLog::Instance().m_EnableLog = false;
  EXPECT_TRUE(log.Contains("I Tavo: Log： 加载的资源： alpha   类型： 1  外部地址： "));
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 2; }));
  EXPECT_EQ(d.got[0].tag, "a");
  EXPECT_EQ(d.got[1].tag, "b");
  ASSERT_NE(d.got[0].object.gameObject(), nullptr);
  ASSERT_NE(d.got[1].object.gameObject(), nullptr);
  EXPECT_NE(d.got[0].object.gameObject(), d.got[1].object.gameObject());
  EXPECT_EQ(d.got[0].object.gameObject()->Name(), "alpha");
  EXPECT_EQ(d.got[0].param->iParam, 7);
  EXPECT_EQ(d.got[0].param->sParam, "seat 7");
  EXPECT_TRUE(d.got[1].param->bParam3);
  EXPECT_FLOAT_EQ(d.got[1].param->fParam2, 0.5f);
  EXPECT_EQ(Resource("alpha")->refCount, 2);
  EXPECT_EQ(Resource("alpha")->state, "loaded");
  EXPECT_EQ(Bundle("alpha")->refCount, 1);
}

TEST_F(ResourceMgrTest, AnAlreadyLoadedResourceIsServedInTheNextFrameButOne) {
  Deliveries d;
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("first"));
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 1; }));
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("again"));
  EXPECT_EQ(d.got.size(), 1u);
  const int requestedAfter = engine::Application::FrameCount();
  RunFrames(1);
  EXPECT_EQ(d.got.size(), 1u);
  RunFrames(1);
  ASSERT_EQ(d.got.size(), 2u);
  EXPECT_EQ(d.got[1].frame, requestedAfter + 2);
  EXPECT_EQ(d.got[1].param, std::nullopt);
  EXPECT_EQ(Resource("alpha")->refCount, 2);
}

TEST_F(ResourceMgrTest, ElevenResourcesLoadTenAtOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i) {
    names.push_back("r" + std::to_string(i));
    content.WriteBundle(names.back());
  }
  Deliveries d;
  for (const auto& n : names) rm.LoadResourceAsync(n, TypeInts::GameObject, d.Make(n));
  EXPECT_EQ(CountResources("waiting"), 11);
  RunFrames(1);
  EXPECT_EQ(CountResources("loading") + CountResources("loaded"), 10);
  EXPECT_EQ(Resource("r10")->state, "waiting");
  ASSERT_TRUE(RunUntil([&] { return Resource("r10")->state != "waiting"; }));
  EXPECT_FALSE(d.got.empty());
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 11; }));
}

TEST_F(ResourceMgrTest, GivingBackBothInstancesDropsTheBundleHoldInThatFramesUnloadPass) {
  Deliveries d;
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("a"));
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("b"));
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 2; }));
  engine::Handle<engine::GameObject> first(d.got[0].object.gameObject());
  rm.UnLoadResource(d.got[0].object, TypeInts::GameObject);
  EXPECT_EQ(Resource("alpha")->refCount, 1);
  rm.UnLoadObject(d.got[1].object);
  EXPECT_EQ(Resource("alpha")->state, "unload");
  EXPECT_EQ(Bundle("alpha")->refCount, 1);
  RunFrames(1);
  EXPECT_FALSE(first);  // destroyed at the end of the frame it was given back in
  EXPECT_FALSE(Resource("alpha"));
  EXPECT_EQ(Bundle("alpha")->refCount, 0);
  RunFrames(1);
  EXPECT_FALSE(Bundle("alpha"));
  EXPECT_EQ(OpenBundles(), 0u);
  // Given back again, or never handed out: ignored.
  rm.UnLoadObject(d.got[1].object);
  rm.UnLoadObject(ResObject(engine::GameObject::Create("stranger")));
}

TEST_F(ResourceMgrTest, ARequestBetweenTheGiveBackAndTheUnloadPassKeepsTheBundle) {
  Deliveries d;
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("a"));
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 1; }));
  rm.UnLoadObject(d.got[0].object);
  EXPECT_EQ(Resource("alpha")->state, "unload");
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("b"));
  EXPECT_EQ(Resource("alpha")->state, "loaded");
  RunFrames(3);
  ASSERT_EQ(d.got.size(), 2u);
  EXPECT_NE(d.got[1].object.gameObject(), nullptr);
  EXPECT_EQ(Bundle("alpha")->refCount, 1);
  EXPECT_FALSE(Bundle("alpha")->unloadPending);
}

// A request for an instance still held, then the old instance given back:
// the waiting request keeps the record and is served.
TEST_F(ResourceMgrTest, AGiveBackWhileARequestWaitsKeepsTheRecordForIt) {
  Deliveries d;
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("a"));
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 1; }));
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("b"));
  rm.UnLoadObject(d.got[0].object);
  EXPECT_EQ(Resource("alpha")->state, "loaded");
  RunFrames(3);
  ASSERT_EQ(d.got.size(), 2u);
  EXPECT_NE(d.got[1].object.gameObject(), nullptr);
  EXPECT_EQ(Resource("alpha")->refCount, 1);
  EXPECT_EQ(Bundle("alpha")->refCount, 1);
}

TEST_F(ResourceMgrTest, ASceneBundleGivenBackIsOpenedAgainByTheNextRequest) {
  Deliveries d;
  ParamData p;
  p.sParam = "scene1";
  rm.LoadResourceAsync("scene1", TypeInts::Scene, d.Make("a"), "", "", &p);
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 1; }));
  EXPECT_FALSE(d.got[0].object);
  EXPECT_EQ(d.got[0].param->sParam, "scene1");
  EXPECT_TRUE(Bundle("scene1")->open);
  rm.UnLoadResource("scene1", TypeInts::Scene);
  EXPECT_FALSE(Resource("scene1"));
  RunFrames(1);
  EXPECT_FALSE(Bundle("scene1"));
  rm.UnLoadAssetBundle("scene1");  // nothing recorded any more: nothing happens
  rm.LoadResourceAsync("scene1", TypeInts::Scene, d.Make("b"));
  EXPECT_EQ(Resource("scene1")->state, "waiting");
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 2; }));
  EXPECT_TRUE(Bundle("scene1")->open);
  EXPECT_EQ(Bundle("scene1")->refCount, 1);
}

TEST_F(ResourceMgrTest, AShaderHandedOutTwiceAndGivenBackTwiceIsNotDestroyed) {
  Deliveries d;
  rm.LoadResourceAsync("alpha_shader", TypeInts::Shader, d.Make("a"), "alpha");
  rm.LoadResourceAsync("alpha_shader", TypeInts::Shader, d.Make("b"), "alpha");
  ASSERT_TRUE(RunUntil([&] { return d.got.size() == 2; }));
  auto shader = d.got[0].object.As<engine::Shader>();
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(d.got[1].object.As<engine::Shader>(), shader);
  EXPECT_EQ(Resource("alpha_shader")->refCount, 2);
  rm.UnLoadResource(d.got[0].object, TypeInts::Shader);
  EXPECT_EQ(Resource("alpha_shader")->refCount, 1);
  rm.UnLoadResource(shader, TypeInts::Shader);  // the typed asset gives back as well
  EXPECT_FALSE(shader->Destroyed());
  EXPECT_EQ(Resource("alpha_shader")->state, "unload");
  rm.UnLoadResource(d.got[1].object, TypeInts::Shader);  // a third time: ignored
  EXPECT_FALSE(shader->Destroyed());
}

// What each type code hands out: an instance of its own or the shared asset.
TEST_F(ResourceMgrTest, EachTypeCodeHandsOutItsKind) {
  const struct {
    int32_t type;
    const char* name;
    bool shared;
  } cases[] = {
      {TypeInts::Object, "alpha_text", false},        {TypeInts::Material, "alpha_mat", false},
      {TypeInts::TextAsset, "alpha_text", false},     {TypeInts::Texture, "alpha_tex", false},
      {TypeInts::Texture2D, "alpha_tex", false},      {TypeInts::Sprite, "alpha_tex", false},
      {TypeInts::AnimationClip, "alpha_clip", false}, {TypeInts::AnimatorController, "alpha_ctrl", true},
      {TypeInts::Shader, "alpha_shader", true},
  };
  for (const auto& c : cases) {
    Reset();
    const auto bundle = AssetBundleManager::Instance().LoadSync("alpha");
    ASSERT_NE(bundle, nullptr);
    Deliveries d;
    rm.LoadResourceAsync(c.name, c.type, d.Make(c.name), "alpha");
    ASSERT_TRUE(RunUntil([&] { return d.got.size() == 1; })) << c.type;
    const auto& asset = d.got[0].object.asset();
    ASSERT_NE(asset, nullptr) << c.type;
    EXPECT_EQ(asset->Name(), c.name);
    const auto original = bundle->LoadAsset(asset->Name(), asset->Type());
    EXPECT_EQ(asset == original, c.shared) << c.type;
    rm.UnLoadResource(d.got[0].object, c.type);
    EXPECT_EQ(asset->Destroyed(), !c.shared) << c.type;
  }
}

TEST_F(ResourceMgrTest, ABundleThatDoesNotOpenEndsItsRecordsAndFreesTheirLoadingPlaces) {
  test::LogCapture log;
  Deliveries d;
  for (int i = 0; i < 10; ++i)
    rm.LoadResourceAsync("ghost" + std::to_string(i), TypeInts::GameObject, d.Make("g"));
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("alpha"));
  // One failed open frees the place alpha starts in; the other ghosts' opens
  // may still run on a busy machine when alpha is served: each must end too.
  const auto ghostsEnded = [&] {
    for (int i = 0; i < 10; ++i) {
      if (Resource("ghost" + std::to_string(i))) return false;
    }
    return true;
  };
  ASSERT_TRUE(RunUntil([&] { return !d.got.empty() && ghostsEnded(); }));
  ASSERT_EQ(d.got.size(), 1u);
  EXPECT_EQ(d.got[0].tag, "alpha");
  EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadResource resName:ghost3 ab:ghost3 NULL error !"));
  for (int i = 0; i < 10; ++i) {
    const std::string key = "ghost" + std::to_string(i);
    // Its record is gone, or on its way out holding nothing.
    const auto bundle = Bundle(key);
    EXPECT_TRUE(!bundle || bundle->refCount == 0) << key << " holds " << bundle->refCount;
  }
}

TEST_F(ResourceMgrTest, ABundleLackingTheResourceLogsBothNamesAndCallsNoOne) {
  test::LogCapture log;
  Deliveries d;
  rm.LoadResourceAsync("nothere", TypeInts::GameObject, d.Make("a"), "alpha");
  rm.LoadResourceAsync("alpha_shader", TypeInts::GameObject, d.Make("b"), "alpha");  // wrong kind
  ASSERT_TRUE(RunUntil([&] { return !Resource("nothere") && !Resource("alpha_shader"); }));
  RunFrames(2);
  EXPECT_TRUE(d.got.empty());
  EXPECT_TRUE(
      log.Contains("E Tavo: LogError： LoadResource resName:nothere ab:alpha asset not found error !"));
  EXPECT_TRUE(log.Contains("LoadResource resName:alpha_shader ab:alpha asset not found error !"));
  EXPECT_FALSE(Bundle("alpha"));
  EXPECT_EQ(OpenBundles(), 0u);
}

TEST_F(ResourceMgrTest, AnErrorInOneCallbackIsLoggedAndTheOthersAreServed) {
  test::LogCapture log;
  Deliveries d;
  rm.LoadResourceAsync("alpha", TypeInts::GameObject,
                       FinishLoadObjectHandler::FromCallable(
                           [](ResObject, const ParamData*) { throw std::runtime_error("boom"); }));
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("b"));
  rm.LoadResourceAsync("alpha_shader", TypeInts::Shader,
                       FinishLoadObjectHandler::FromCallable(
                           [](ResObject, const ParamData*) { throw std::runtime_error("bang"); }),
                       "alpha");
  ASSERT_TRUE(RunUntil([&] {
    return d.got.size() == 1 && Resource("alpha_shader") && Resource("alpha_shader")->refCount == 1;
  }));
  EXPECT_TRUE(log.Contains("E Tavo: LogError： SpawnObject error res:alpha boom"));
  EXPECT_TRUE(log.Contains("E Tavo: LogError： SpawnResource error res:alpha_shader bang"));
  EXPECT_EQ(Resource("alpha")->refCount, 2);
}

class Requester : public engine::Component {
  ENGINE_COMPONENT(Requester)
 public:
  void OnLoaded(ResObject, const ParamData*) { ++calls; }
  static inline int calls = 0;
};

TEST_F(ResourceMgrTest, ACallbackOfADestroyedRequesterIsSkippedAndNothingIsMadeForIt) {
  auto* requester = engine::GameObject::Create("requester")->AddComponent<Requester>();
  rm.LoadResourceAsync("alpha", TypeInts::GameObject,
                       FinishLoadObjectHandler(requester, &Requester::OnLoaded));
  engine::GameObject::DestroyImmediate(requester->gameObject());
  // Nobody holds the record once it is served: it lets go of its bundle.
  ASSERT_TRUE(RunUntil([&] { return !Resource("alpha"); }));
  EXPECT_EQ(engine::GameObject::Find("alpha"), nullptr);
  EXPECT_EQ(Requester::calls, 0);
  RunFrames(1);
  EXPECT_FALSE(Bundle("alpha"));
}

TEST_F(ResourceMgrTest, AllAssetsOfATypeComeAsOneArrayAndTheBundleStaysUntilReleased) {
  std::vector<std::shared_ptr<engine::Shader>> shaders;
  bool called = false;
  rm.LoadAllResourceInAB<engine::Shader>(
      "alpha",
      Delegate<void(std::vector<std::shared_ptr<engine::Shader>>)>::FromCallable(
          [&](std::vector<std::shared_ptr<engine::Shader>> all) {
            shaders = std::move(all);
            called = true;
          }),
      "");
  ASSERT_TRUE(RunUntil([&] { return called; }));
  ASSERT_EQ(shaders.size(), 1u);
  EXPECT_EQ(shaders[0]->Name(), "alpha_shader");
  EXPECT_EQ(Bundle("alpha")->refCount, 1);
  rm.UnLoadAllResourceInAB("alpha");
  RunFrames(1);
  EXPECT_FALSE(Bundle("alpha"));
  EXPECT_TRUE(shaders[0]->Destroyed());

  test::LogCapture log;
  called = false;
  shaders.push_back(nullptr);
  rm.LoadAllResourceInAB<engine::Shader>(
      "ghost",
      Delegate<void(std::vector<std::shared_ptr<engine::Shader>>)>::FromCallable(
          [&](std::vector<std::shared_ptr<engine::Shader>> all) {
            shaders = std::move(all);
            called = true;
          }),
      "");
  ASSERT_TRUE(RunUntil([&] { return called; }));
  EXPECT_TRUE(shaders.empty());
  EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadAllResourceInAB ab:ghost NULL error !"));
}

// Textures of a whole bundle decode on workers, and the array comes once
// their pixels are in: no one is handed an empty texture.
TEST_F(ResourceMgrTest, AllTexturesOfABundleDecodeOnWorkersAndComeWithTheirPixels) {
  const uint64_t decodesBefore = engine::AssetBundle::TextureDecodeTicket();
  std::vector<std::shared_ptr<engine::Texture2D>> textures;
  std::vector<int> widthsHandedOut;
  bool called = false;
  rm.LoadAllResourceInAB<engine::Texture2D>(
      "beta",
      Delegate<void(std::vector<std::shared_ptr<engine::Texture2D>>)>::FromCallable(
          [&](std::vector<std::shared_ptr<engine::Texture2D>> all) {
            for (const auto& t : all) widthsHandedOut.push_back(t->width());
            textures = std::move(all);
            called = true;
          }),
      "");
  ASSERT_TRUE(RunUntil([&] { return called; }));
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0]->Name(), "beta_tex");
  EXPECT_EQ(widthsHandedOut, std::vector<int>{2});
  EXPECT_EQ(textures[0]->pixels()[0], 200);
  EXPECT_GT(engine::AssetBundle::TextureDecodeTicket(), decodesBefore) << "decoded on a worker";
  rm.UnLoadAllResourceInAB("beta");
}

TEST_F(ResourceMgrTest, ResetForgetsEveryRecordAndLateBundlesServeNoOne) {
  Deliveries d;
  rm.LoadResourceAsync("alpha", TypeInts::GameObject, d.Make("a"));
  RunFrames(1);
  rm.OnRelease();
  EXPECT_TRUE(rm.GetStates().empty());
  RunFrames(20);
  EXPECT_TRUE(d.got.empty());
  rm.LoadResourceAsync("", TypeInts::GameObject, d.Make("empty"));
  EXPECT_TRUE(rm.GetStates().empty());
}

}  // namespace
}  // namespace tavo
