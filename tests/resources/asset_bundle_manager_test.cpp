#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/ClientLog.h"
#include "resources/AssetBundleManager.h"
#include "resources/resource_test_support.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using BundlePtr = std::shared_ptr<engine::AssetBundle>;

// Records what each callback got, in the order they ran.
struct Calls {
  std::vector<std::pair<std::string, BundlePtr>> got;
  AssetBundleLoadCallBack Make(std::string tag) {
    return [this, tag](BundlePtr ab) { got.emplace_back(tag, std::move(ab)); };
  }
};

class AssetBundleManagerTest : public test::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    for (const char* name : {"alpha", "beta", "base", "child", "core"}) content.WriteBundle(name);
    content.WriteManifest(
        {{"alpha", {}}, {"beta", {}}, {"core", {}}, {"base", {"core"}}, {"child", {"base"}}});
    Reset();
  }
  AssetBundleManager& abm = AssetBundleManager::Instance();
};

TEST_F(AssetBundleManagerTest, ManifestNamesAndPaths) {
  test::LogCapture log;
  ClientLog::Instance().m_EnableLog = true;
  abm.OnRelease();
  ClientLog::Instance().m_EnableLog = false;
  EXPECT_TRUE(log.Contains("I Tavo: Log： AssetBundleManager dependsCount=5"));
  EXPECT_TRUE(abm.IsABExist("Child"));
  EXPECT_FALSE(abm.IsABExist("child.ab"));
  EXPECT_EQ(abm.GetMainName(), "Android");
  EXPECT_EQ(AssetBundleManager::GetHashName("AvatarMaterial"), "avatarmaterial");
  EXPECT_EQ(AssetBundleManager::GetFileName("skin_sss"), "skin_sss.ab");

  const std::string root = content.Root().string();
  const struct {
    std::string folder;
    std::string path;
  } cases[] = {
      {"", "jar:file://" + root + "!/assets/Android/skin_sss"},
      {"/data/avatars/f01/UAsset/", "/data/avatars/f01/UAsset/skin_sss"},
      {"file:///data/%E5%A4%B4%20x/", "/data/头 x/skin_sss"},
      {"http://127.0.0.1:8000/u/", "http://127.0.0.1:8000/u/skin_sss"},
  };
  for (const auto& c : cases) EXPECT_EQ(abm.GetAssetBundlePath("skin_sss", 3, c.folder), c.path) << c.folder;
}

TEST_F(AssetBundleManagerTest, MissingOrBrokenManifestIsReported) {
  test::LogCapture log;
  engine::Application::SetDataPath((content.Root() / "nowhere").string());
  abm.OnRelease();
  EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadMainfest ab NULL error !"));
  // A bundle without the manifest asset.
  content.WriteBundle("Android", {std::make_shared<engine::TextAsset>("other", "x")});
  engine::Application::SetDataPath(content.Root().string());
  abm.OnRelease();
  EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadMainfest NULL error !"));
  EXPECT_FALSE(abm.IsABExist("child"));
  EXPECT_EQ(OpenBundles(), 0u);
}

TEST_F(AssetBundleManagerTest, TwoRequestsShareOneOpenBundleAndCloseAfterTwoReleases) {
  Calls calls;
  abm.LoadAsync("alpha", 1, calls.Make("first"), "");
  abm.LoadAsync("alpha", 3, calls.Make("second"), "");
  ASSERT_TRUE(Bundle("alpha"));
  EXPECT_EQ(Bundle("alpha")->refCount, 2);
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 2; }));
  EXPECT_EQ(calls.got[0].first, "first");
  EXPECT_EQ(calls.got[1].first, "second");
  ASSERT_NE(calls.got[0].second, nullptr);
  EXPECT_EQ(calls.got[0].second, calls.got[1].second);
  EXPECT_EQ(OpenBundles(), 1u);

  abm.Unload("alpha");
  RunFrames(3);
  EXPECT_EQ(Bundle("alpha")->refCount, 1);
  EXPECT_TRUE(Bundle("alpha")->open);
  abm.Unload("alpha");
  EXPECT_TRUE(Bundle("alpha")->unloadPending);
  RunFrames(1);
  EXPECT_FALSE(Bundle("alpha"));
  EXPECT_TRUE(calls.got[0].second->IsUnloaded());
  EXPECT_EQ(OpenBundles(), 0u);
}

TEST_F(AssetBundleManagerTest, AnOpenBundleIsAnsweredWithinTheCall) {
  Calls calls;
  abm.LoadAsync("alpha", 1, calls.Make("first"), "");
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 1; }));
  abm.LoadAsync("alpha", 1, calls.Make("again"), "");
  ASSERT_EQ(calls.got.size(), 2u);
  EXPECT_EQ(calls.got[1].second, calls.got[0].second);
  EXPECT_EQ(Bundle("alpha")->refCount, 2);
}

TEST_F(AssetBundleManagerTest, NamesDifferingInLetterCaseShareOneRecord) {
  Calls calls;
  abm.LoadAsync("Alpha", 1, calls.Make("a"), "");
  abm.LoadAsync("ALPHA", 1, calls.Make("b"), "");
  const auto states = abm.GetStates();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].key, "alpha");
  EXPECT_EQ(states[0].refCount, 2);
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 2; }));
  abm.Unload("aLpHa");
  EXPECT_EQ(Bundle("alpha")->refCount, 1);
}

TEST_F(AssetBundleManagerTest, ElevenNewBundlesStartTenAndTheEleventhLater) {
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i) {
    names.push_back("n" + std::to_string(i));
    content.WriteBundle(names.back());
  }
  Calls calls;
  for (const auto& n : names) abm.LoadAsync(n, 1, calls.Make(n), "");
  EXPECT_EQ(CountBundles("loading"), 10);
  EXPECT_EQ(CountBundles("ready"), 1);
  EXPECT_EQ(Bundle("n10")->state, "ready");
  ASSERT_TRUE(RunUntil([&] { return Bundle("n10")->state != "ready"; }));
  EXPECT_FALSE(calls.got.empty());  // it started once a place was free
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 11; }));
  for (const auto& [tag, ab] : calls.got) EXPECT_NE(ab, nullptr) << tag;
}

TEST_F(AssetBundleManagerTest, DependenciesAreHeldAndReleasedWithTheBundle) {
  Calls calls;
  abm.LoadAsync("child", 1, calls.Make("child"), "");
  EXPECT_EQ(Bundle("child")->dependLoadingCount, 1);
  EXPECT_EQ(Bundle("base")->dependLoadingCount, 1);
  for (const char* key : {"child", "base", "core"}) EXPECT_EQ(Bundle(key)->refCount, 1) << key;
  abm.LoadAsync("base", 1, calls.Make("base"), "");
  EXPECT_EQ(Bundle("core")->refCount, 2);
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 2; }));
  EXPECT_EQ(OpenBundles(), 3u);
  for (const char* key : {"child", "base", "core"}) EXPECT_EQ(Bundle(key)->state, "loaded") << key;

  abm.Unload("child");
  RunFrames(1);
  EXPECT_FALSE(Bundle("child"));
  EXPECT_EQ(Bundle("base")->refCount, 1);
  EXPECT_EQ(Bundle("core")->refCount, 1);
  abm.Unload("base");
  RunFrames(1);
  EXPECT_TRUE(abm.GetStates().empty());
  EXPECT_EQ(OpenBundles(), 0u);
}

TEST_F(AssetBundleManagerTest, ADependencyAlreadyOpenCountsAsFinishedAtOnce) {
  Calls calls;
  abm.LoadAsync("base", 1, calls.Make("base"), "");
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 1; }));
  abm.LoadAsync("child", 1, calls.Make("child"), "");
  EXPECT_EQ(Bundle("child")->dependLoadingCount, 0);
  EXPECT_EQ(Bundle("base")->refCount, 2);
  EXPECT_EQ(Bundle("core")->refCount, 2);
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 2; }));
  EXPECT_NE(calls.got[1].second, nullptr);
}

TEST_F(AssetBundleManagerTest, ReleasedToZeroAndRequestedAgainInTheSameFrameStaysOpen) {
  Calls calls;
  abm.LoadAsync("alpha", 1, calls.Make("first"), "");
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 1; }));
  abm.Unload("alpha");
  EXPECT_TRUE(Bundle("alpha")->unloadPending);
  abm.LoadAsync("alpha", 1, calls.Make("again"), "");
  ASSERT_EQ(calls.got.size(), 2u);
  RunFrames(2);
  ASSERT_TRUE(Bundle("alpha"));
  EXPECT_TRUE(Bundle("alpha")->open);
  EXPECT_FALSE(Bundle("alpha")->unloadPending);
  EXPECT_FALSE(calls.got[0].second->IsUnloaded());
}

TEST_F(AssetBundleManagerTest, ReleaseErrorsNameTheKey) {
  test::LogCapture log;
  abm.Unload("NeverLoaded");
  EXPECT_TRUE(log.Contains("E Tavo: LogError： UnLoadAssetbundle error ! assetName:neverloaded"));
  Calls calls;
  abm.LoadAsync("alpha", 1, calls.Make("a"), "");
  abm.Unload("alpha");
  abm.Unload("alpha");
  EXPECT_TRUE(log.Contains("E Tavo: LogError： UnLoadAssetbundle refCount error ! assetName:alpha"));
  // Released while loading: closed once it has opened.
  ASSERT_TRUE(RunUntil([&] { return !Bundle("alpha"); }));
  EXPECT_EQ(calls.got.size(), 1u);
  EXPECT_EQ(OpenBundles(), 0u);
}

TEST_F(AssetBundleManagerTest, AMissingFileUnderALocalFolderFailsWithItsPathAndCallbacksGetNothing) {
  test::LogCapture log;
  const std::string folder = (content.Root() / "local").string() + "/";
  Calls calls;
  abm.LoadAsync("Ghost", 1, calls.Make("a"), folder);
  abm.LoadAsync("ghost", 1, calls.Make("b"), folder);
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 2; }));
  EXPECT_EQ(calls.got[0].second, nullptr);
  EXPECT_EQ(calls.got[1].second, nullptr);
  EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadAssetbundle Fail :" + folder + "ghost"));
  // It stays known without a bundle: later loads are answered at once.
  EXPECT_EQ(Bundle("ghost")->state, "loaded");
  EXPECT_FALSE(Bundle("ghost")->open);
  abm.LoadAsync("ghost", 1, calls.Make("c"), folder);
  ASSERT_EQ(calls.got.size(), 3u);
  EXPECT_EQ(calls.got[2].second, nullptr);
  EXPECT_EQ(Bundle("ghost")->refCount, 3);
}

TEST_F(AssetBundleManagerTest, AFileWithoutThePreambleIsOpenedFromItsWholeBytes) {
  const fs::path folder = content.Root() / "raw";
  auto bytes = test::BundleContent::BundleBytes("plain", test::BundleContent::StandardAssets("plain"));
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(abm.offset));
  test::BundleContent::WriteBytes(folder / "plain", bytes);
  Calls calls;
  abm.LoadAsync("plain", 1, calls.Make("a"), folder.string() + "/");
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 1; }));
  ASSERT_NE(calls.got[0].second, nullptr);
  EXPECT_NE(calls.got[0].second->LoadAsset<engine::Shader>("plain_shader"), nullptr);
}

TEST_F(AssetBundleManagerTest, ADependencyCycleInTheManifestIsCutWithAnError) {
  content.WriteBundle("ring1");
  content.WriteBundle("ring2");
  content.WriteManifest({{"ring1", {"ring2"}}, {"ring2", {"ring1"}}});
  Reset();
  test::LogCapture log;
  Calls calls;
  abm.LoadAsync("ring1", 1, calls.Make("a"), "");
  EXPECT_TRUE(log.Contains("LoadAssetbundle depend cycle error ! assetName:ring1"));
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 1; }));
  EXPECT_NE(calls.got[0].second, nullptr);
  abm.Unload("ring1");
  RunFrames(1);
  EXPECT_TRUE(abm.GetStates().empty());
}

TEST_F(AssetBundleManagerTest, SynchronousLoadsOpenAtOnceFromThePackage) {
  BundlePtr child = abm.LoadSync("Child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(OpenBundles(), 3u);
  for (const char* key : {"child", "base", "core"}) {
    EXPECT_EQ(Bundle(key)->state, "loaded") << key;
    EXPECT_EQ(Bundle(key)->refCount, 1) << key;
  }
  // An existing record gains no hold.
  EXPECT_EQ(abm.LoadSync("child"), child);
  EXPECT_EQ(Bundle("child")->refCount, 1);

  // A queued record is finished at once, and its callbacks run.
  std::vector<std::string> names;
  Calls calls;
  for (int i = 0; i < 11; ++i) {
    names.push_back("q" + std::to_string(i));
    content.WriteBundle(names.back());
    abm.LoadAsync(names.back(), 1, calls.Make(names.back()), "");
  }
  ASSERT_EQ(Bundle("q10")->state, "ready");
  BundlePtr queued = abm.LoadSync("q10");
  ASSERT_NE(queued, nullptr);
  ASSERT_FALSE(calls.got.empty());
  EXPECT_EQ(calls.got[0].first, "q10");
  EXPECT_EQ(calls.got[0].second, queued);
  // So is a loading one.
  BundlePtr loading = abm.LoadSync("q0");
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(Bundle("q0")->state, "loaded");
  EXPECT_EQ(calls.got.back().second, loading);
  // A missing file yields nothing.
  EXPECT_EQ(abm.LoadSync("nosuch"), nullptr);
}

TEST_F(AssetBundleManagerTest, ResetClosesEverythingAndDropsPendingCallbacks) {
  Calls calls;
  abm.LoadAsync("alpha", 1, calls.Make("a"), "");
  ASSERT_TRUE(RunUntil([&] { return calls.got.size() == 1; }));
  abm.LoadAsync("child", 1, calls.Make("child"), "");
  abm.OnRelease();
  EXPECT_TRUE(abm.GetStates().empty());
  EXPECT_EQ(OpenBundles(), 0u);
  EXPECT_TRUE(calls.got[0].second->IsUnloaded());
  RunFrames(5);
  EXPECT_EQ(calls.got.size(), 1u);
  EXPECT_TRUE(abm.IsABExist("child"));
}

// Random requests, releases and frames over bundles with dependencies (a
// diamond and a chain). At every frame each bundle's count equals the
// outstanding loads of it plus, for every outstanding load of a bundle that
// depends on it, the number of dependency paths leading to it. Once
// everything is given back, every bundle is closed.
TEST_F(AssetBundleManagerTest, CountsFollowOutstandingLoadsThroughDependencies) {
  const std::map<std::string, std::vector<std::string>> graph = {
      {"top", {"left", "right"}}, {"left", {"bottom"}}, {"right", {"bottom"}}, {"bottom", {}},
      {"chain", {"top"}},         {"solo", {}},         {"solo2", {}}};
  for (const auto& [name, deps] : graph) content.WriteBundle(name);
  content.WriteManifest(graph);
  std::vector<std::string> names;
  for (const auto& [name, deps] : graph) names.push_back(name);

  std::function<void(const std::string&, std::map<std::string, int>&)> addPaths =
      [&](const std::string& from, std::map<std::string, int>& into) {
        ++into[from];
        for (const auto& d : graph.at(from)) addPaths(d, into);
      };

  for (uint32_t seed = 1; seed <= 12; ++seed) {
    Reset();
    std::mt19937 rng(seed);
    std::map<std::string, int> outstanding;
    int requested = 0;
    int answered = 0;
    auto check = [&](int step) {
      std::map<std::string, int> expected;
      for (const auto& [name, n] : outstanding) {
        for (int i = 0; i < n; ++i) addPaths(name, expected);
      }
      for (const auto& s : abm.GetStates()) {
        EXPECT_EQ(s.refCount, expected[s.key]) << "seed " << seed << " step " << step << " " << s.key;
      }
      for (const auto& [key, n] : expected) {
        if (n > 0) {
          EXPECT_TRUE(Bundle(key)) << "seed " << seed << " step " << step << " " << key;
        }
      }
    };
    for (int step = 0; step < 150; ++step) {
      const std::string& name = names[rng() % names.size()];
      check(step);
      switch (rng() % 4) {
        case 0:
        case 1:
          ++requested;
          ++outstanding[name];
          abm.LoadAsync(
              name, 8, [&answered](BundlePtr ab) { answered += ab ? 1 : 0; }, "");
          break;
        case 2:
          if (outstanding[name] > 0) {
            --outstanding[name];
            abm.Unload(name);
          }
          break;
        default:
          RunFrames(1);
          break;
      }
    }
    for (auto& [name, n] : outstanding) {
      for (; n > 0; --n) abm.Unload(name);
    }
    ASSERT_TRUE(RunUntil([&] { return abm.GetStates().empty(); })) << "seed " << seed;
    EXPECT_EQ(answered, requested) << "seed " << seed;
    EXPECT_EQ(OpenBundles(), 0u) << "seed " << seed;
  }
}

}  // namespace
}  // namespace tavo
