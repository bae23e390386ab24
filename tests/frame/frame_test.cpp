/*
 * Checks the parts the rest of the module is built on: the singleton bases, the objects that
 * survive scene loads, the client log's formatting, and the start of the whole module. The small
 * types count their Init calls, so a test can tell an instance that was created from one that was
 * found. Some of the state outlasts a test, so the log flag is reset, the delegate list cleared
 * and the module stopped at the end.
 */
#include <gtest/gtest.h>

#include "core/DontDestroyGlobal.h"
#include "engine/game_object.h"
#include "frame/ClientLog.h"
#include "frame/MonoSingleton.h"
#include "frame/Singleton.h"
#include "root/FirstScene.h"
#include "root/ModuleRuntime.h"
#include "scenes/UIManager.h"
#include "support/module_test.h"

namespace tavo {
namespace {

struct Counted : Singleton<Counted> {
  int inits = 0;
  void Init() override { ++inits; }
};

TEST(Singleton, SameInstanceAndInitOnce) {
  Counted& a = Counted::Instance();
  Counted& b = Counted::Instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.inits, 1);
}

class Probe final : public MonoSingleton<Probe> {
  ENGINE_COMPONENT(Probe)
 public:
  int inits = 0;
  void Init() override { ++inits; }
};

// Unlike Probe's base, this one lets the newest component take over as the instance and runs its
// Init as well.
class Probe1 final : public MonoSingleton1<Probe1> {
  ENGINE_COMPONENT(Probe1)
 public:
  int inits = 0;
  void Init() override { ++inits; }
};

class SingletonTest : public test::ModuleTest {};

TEST_F(SingletonTest, MonoSingletonCreatesNamedObjectOrReturnsTheOneInTheScene) {
  Probe& created = Probe::Instance();
  EXPECT_EQ(created.gameObject()->Name(), "Singleton of Probe");
  EXPECT_EQ(created.inits, 1);
  EXPECT_EQ(&Probe::Instance(), &created);

  // A second component does not replace the cached one.
  Probe* second = engine::GameObject::Create("second")->AddComponent<Probe>();
  EXPECT_EQ(&Probe::Instance(), &created);

  // With the cached instance gone, the next Instance() searches the scene before it would create
  // an object.
  engine::GameObject::DestroyImmediate(created.gameObject());
  Probe& found = Probe::Instance();
  EXPECT_EQ(&found, second);
  EXPECT_EQ(found.inits, 0);  // found in the scene: Init is not called

  engine::PlayerLoop::Quit();  // quitting clears the cache
  EXPECT_FALSE(Probe::HasInstance());
}

TEST_F(SingletonTest, MonoSingleton1CreatesAnObjectNamedAssetBundleManager) {
  Probe1& created = Probe1::Instance();
  EXPECT_EQ(created.gameObject()->Name(), "AssetBundleManager");
  EXPECT_EQ(created.inits, 1);
  Probe1* replacement = engine::GameObject::Create("other")->AddComponent<Probe1>();
  EXPECT_EQ(&Probe1::Instance(), replacement);
  EXPECT_EQ(replacement->inits, 1);
}

TEST_F(SingletonTest, DontDestroyGlobalKeepsItselfAndItsListAcrossLoads) {
  engine::GameObject* kept = engine::GameObject::Create("kept");
  engine::GameObject* holder = engine::GameObject::Create("holder");
  // The null handle is an empty list entry, which the component has to tolerate.
  std::vector<engine::Handle<engine::GameObject>> objs{engine::Handle<engine::GameObject>(kept), nullptr};
  holder->AddComponent<DontDestroyGlobal>(objs);
  int disabled = 0;
  // The delegate refers to the local counter, so the static list must be cleared before the test
  // returns.
  DontDestroyGlobal::eDisable.push_back(Delegate<void()>::FromCallable([&] { ++disabled; }));
  engine::SceneManager::LoadScene("ModuleTest");
  EXPECT_NE(engine::GameObject::Find("kept"), nullptr);
  EXPECT_NE(engine::GameObject::Find("holder"), nullptr);
  EXPECT_EQ(DontDestroyGlobal::Instance.Get(), holder->GetComponent<DontDestroyGlobal>());
  holder->SetActive(false);
  EXPECT_EQ(disabled, 1);
  DontDestroyGlobal::eDisable.clear();
}

TEST(ClientLog, PrefixesEnableFlagAndFormatting) {
  test::LogCapture log;
  ClientLog& c = ClientLog::Instance();
  c.m_EnableLog = false;
  c.Log("x");
  c.Log("value {0}", {"1"});
  EXPECT_TRUE(log.lines.empty());
  c.LogError("bad");
  c.LogWarning("careful");
  // A missing text writes nothing, here and in Log with the flag on.
  c.LogError(std::nullopt);
  c.m_EnableLog = true;
  c.Log(std::nullopt);
  c.Log("x");
  // An empty argument list leaves the placeholders as they are.
  c.Log("keep {0} and {1}", {});
  // {0} and {1} are replaced, {2} has no argument and stays, and the doubled braces become single
  // ones: "a 1 b 二 {2} {0}".
  c.Log("a {0} b {1} {2} {{0}}", {"1", "二"});
  c.m_EnableLog = false;
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "E Tavo: LogError： bad",
                           "W careful",
                           "I Tavo: Log： x",
                           "I Tavo: Log： keep {0} and {1}",
                           "I Tavo: Log： a 1 b 二 {2} {0}",
                       }));
}

TEST(FirstScene, RootHandlerAndLoopSurviveLoadsWithTheUiLayers) {
  // Drops singleton instances that earlier tests may have left in the cache.
  engine::PlayerLoop::Quit();
  RuntimeSettings settings;
  ASSERT_TRUE(ModuleRuntime::Start(settings));
  ModuleRuntime::RunFrame();
  EXPECT_EQ(engine::Application::TargetFrameRate(), 30);
  engine::Scene* keep = engine::SceneManager::DontDestroyScene();
  std::vector<std::string> roots;
  for (const auto& r : keep->Roots()) roots.push_back(r->Name());
  for (const char* name : {"GameRoot", "AppMessageHandler", "MainLoop", "UISystem"}) {
    EXPECT_NE(std::find(roots.begin(), roots.end(), name), roots.end()) << name;
  }
  // Path and layer are joined without a separator, so kUIRootPath has to bring its own.
  for (std::string_view layer : kUILayers) {
    EXPECT_NE(engine::GameObject::Find(std::string(kUIRootPath) + std::string(layer)), nullptr) << layer;
  }
  // Capturing starts only now, so the line checked below comes from the refused second Start.
  test::LogCapture log;
  EXPECT_FALSE(ModuleRuntime::Start(settings));
  EXPECT_TRUE(log.Contains("already running"));
  ModuleRuntime::Stop();
}

}  // namespace
}  // namespace tavo
