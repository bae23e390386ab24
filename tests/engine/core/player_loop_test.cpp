// The loop keeps its list of components from frame to frame; these cases
// change the hierarchy from inside a pass and check that the pass in progress,
// the next pass and the next frame each see what they should.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "test_support.h"

namespace engine {
namespace {

using test::EngineTest;

// The loop's calls as "<label>.<hook>".
std::vector<std::string> g_calls;

// Records Start, Update and LateUpdate; can run an action once from inside
// its next Update or LateUpdate.
class Actor : public Component {
  ENGINE_COMPONENT(Actor)
 public:
  explicit Actor(std::string label) : label_(std::move(label)) {}
  std::function<void()> onUpdate;
  std::function<void()> onLateUpdate;
  void Start() override { g_calls.push_back(label_ + ".Start"); }
  void Update() override {
    g_calls.push_back(label_ + ".Update");
    RunOnce(onUpdate);
  }
  void LateUpdate() override {
    g_calls.push_back(label_ + ".LateUpdate");
    RunOnce(onLateUpdate);
  }

 private:
  // The action may destroy this component: nothing of it is touched afterwards.
  static void RunOnce(std::function<void()>& action) {
    if (!action) return;
    auto run = std::move(action);
    action = nullptr;
    run();
  }
  std::string label_;
};

GameObject* Spawn(const std::string& name, Transform* parent = nullptr) {
  GameObject* g = parent != nullptr ? GameObject::Create(name, parent) : GameObject::Create(name);
  g->AddComponent<Actor>(name);
  return g;
}

// Roots a (with child a1), b and c; a acts first in every frame.
struct World {
  GameObject* a = Spawn("a");
  GameObject* a1 = Spawn("a1", a->transform());
  GameObject* b = Spawn("b");
  GameObject* c = Spawn("c");
  GameObject* d = nullptr;  // made by a case's preparation
  Actor* Of(GameObject* g) const { return g->GetComponent<Actor>(); }
};

// One frame's calls: "a b" gives a.Update, b.Update, then a.LateUpdate,
// b.LateUpdate; a label written "d+" is started first (d.Start, d.Update).
std::vector<std::string> Frame(const std::string& updates, const std::string& lates) {
  std::vector<std::string> out;
  std::istringstream u(updates);
  for (std::string label; u >> label;) {
    if (label.back() == '+') {
      label.pop_back();
      out.push_back(label + ".Start");
    }
    out.push_back(label + ".Update");
  }
  std::istringstream l(lates);
  for (std::string label; l >> label;) out.push_back(label + ".LateUpdate");
  return out;
}

enum class When { Update, LateUpdate };

struct Case {
  const char* name;
  std::function<void(World&)> prepare;  // between the first frame and the acting one
  When when;
  std::function<void(World&)> act;  // run by a in the acting frame
  std::vector<std::string> acting;  // the acting frame's calls
  std::vector<std::string> next;    // the frame after it
};

class PlayerLoopTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SceneManager::RegisterBuiltIn("Other", [](Scene&) { Spawn("fresh"); });
    g_calls.clear();
  }
};

TEST_F(PlayerLoopTest, ChangesDuringAFrameReachTheRightPassAndFrame) {
  const auto none = [](World&) {};
  const std::vector<Case> cases = {
      {"component disabled by an earlier one", none, When::Update,
       [](World& w) { w.Of(w.b)->SetEnabled(false); }, Frame("a a1 c", "a a1 c"), Frame("a a1 c", "a a1 c")},
      {"component destroyed at once by an earlier one", none, When::Update,
       [](World& w) { GameObject::DestroyImmediate(w.Of(w.b)); }, Frame("a a1 c", "a a1 c"),
       Frame("a a1 c", "a a1 c")},
      {"object destroyed at once by an earlier one", none, When::Update,
       [](World& w) { GameObject::DestroyImmediate(w.b); }, Frame("a a1 c", "a a1 c"), Frame("a a1 c", "a a1 c")},
      {"object destroyed at the end of the frame", none, When::Update, [](World& w) { GameObject::Destroy(w.b); },
       Frame("a a1 b c", "a a1 b c"), Frame("a a1 c", "a a1 c")},
      {"child deactivated by its parent", none, When::Update, [](World& w) { w.a1->SetActive(false); },
       Frame("a b c", "a b c"), Frame("a b c", "a b c")},
      {"started component enabled during Update", [](World& w) { w.Of(w.b)->SetEnabled(false); }, When::Update,
       [](World& w) { w.Of(w.b)->SetEnabled(true); }, Frame("a a1 c", "a a1 b c"), Frame("a a1 b c", "a a1 b c")},
      {"never-started object activated during Update",
       [](World& w) {
         w.d = Spawn("d");
         w.d->SetActive(false);
       },
       When::Update, [](World& w) { w.d->SetActive(true); }, Frame("a a1 b c", "a a1 b c"),
       Frame("a a1 b c d+", "a a1 b c d")},
      {"object created during Update", none, When::Update, [](World&) { Spawn("d"); },
       Frame("a a1 b c", "a a1 b c"), Frame("a a1 b c d+", "a a1 b c d")},
      {"object created during LateUpdate", none, When::LateUpdate, [](World&) { Spawn("d"); },
       Frame("a a1 b c", "a a1 b c"), Frame("a a1 b c d+", "a a1 b c d")},
      {"component added during Update", none, When::Update, [](World& w) { w.b->AddComponent<Actor>("b2"); },
       Frame("a a1 b c", "a a1 b c"), Frame("a a1 b b2+ c", "a a1 b b2 c")},
      {"object moved under another during Update", none, When::Update,
       [](World& w) { w.c->transform()->SetParent(w.a->transform()); }, Frame("a a1 b c", "a a1 c b"),
       Frame("a a1 c b", "a a1 c b")},
      {"object moved under another during LateUpdate", none, When::LateUpdate,
       [](World& w) { w.c->transform()->SetParent(w.a->transform()); }, Frame("a a1 b c", "a a1 b c"),
       Frame("a a1 c b", "a a1 c b")},
      {"child moved to the root", none, When::Update, [](World& w) { w.a1->transform()->SetParent(nullptr); },
       Frame("a a1 b c", "a b c a1"), Frame("a b c a1", "a b c a1")},
      {"object kept across loads", none, When::Update, [](World& w) { GameObject::DontDestroyOnLoad(w.c); },
       Frame("a a1 b c", "c a a1 b"), Frame("c a a1 b", "c a a1 b")},
      {"scene loaded at once during Update", [](World& w) { GameObject::DontDestroyOnLoad(w.c); }, When::Update,
       [](World&) { SceneManager::LoadScene("Other"); }, Frame("c a", "c"), Frame("c fresh+", "c fresh")},
      {"scene loaded at once during LateUpdate", none, When::LateUpdate,
       [](World&) { SceneManager::LoadScene("Other"); }, Frame("a a1 b c", "a"), Frame("fresh+", "fresh")},
      {"scene loaded over frames", none, When::Update, [](World&) { SceneManager::LoadSceneAsync("Other"); },
       Frame("a a1 b c", "a a1 b c"), Frame("fresh+", "fresh")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SceneManager::UnloadAll();
    SceneManager::LoadScene("Test");
    World w;
    PlayerLoop::RunFrame();
    EXPECT_EQ(g_calls, Frame("a+ a1+ b+ c+", "a a1 b c"));
    k.prepare(w);
    (k.when == When::Update ? w.Of(w.a)->onUpdate : w.Of(w.a)->onLateUpdate) = [&k, &w] { k.act(w); };
    g_calls.clear();
    PlayerLoop::RunFrame();
    EXPECT_EQ(g_calls, k.acting);
    g_calls.clear();
    PlayerLoop::RunFrame();
    EXPECT_EQ(g_calls, k.next);
    g_calls.clear();
  }
}

// Records its loop calls as "t.<hook>" and throws from the hook it is told to.
class Thrower : public Component {
  ENGINE_COMPONENT(Thrower)
 public:
  explicit Thrower(std::string hook) : hook_(std::move(hook)) {}
  void OnEnable() override { Throw("OnEnable"); }
  void Start() override { Record("Start"); }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Throw("OnDisable"); }

 private:
  void Record(const std::string& hook) const {
    g_calls.push_back("t." + hook);
    Throw(hook);
  }
  void Throw(const std::string& hook) const {
    if (hook == hook_) throw std::runtime_error("boom in " + hook);
  }
  std::string hook_;
};

TEST_F(PlayerLoopTest, AThrowingHookIsLoggedAndTheOthersRun) {
  Spawn("first");
  GameObject* middle = GameObject::Create("middle");
  for (const char* hook : {"Start", "Update", "LateUpdate"}) middle->AddComponent<Thrower>(hook);
  Spawn("last");
  test::LogCapture log;
  PlayerLoop::RunFrame();
  // A failed Start does not keep the component from its Update, nor a failed
  // Update from its LateUpdate.
  EXPECT_EQ(g_calls, Frame("first+ t+ t+ t+ last+", "first t t t last"));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"E Thrower.Start: boom in Start", "E Thrower.Update: boom in Update",
                                                 "E Thrower.LateUpdate: boom in LateUpdate"}));

  // Enabling and disabling from code keeps the failure inside the engine too.
  log.lines.clear();
  g_calls.clear();
  Thrower* on = middle->AddComponent<Thrower>("OnEnable");
  Thrower* off = middle->AddComponent<Thrower>("OnDisable");
  log.lines.clear();
  on->SetEnabled(false);
  on->SetEnabled(true);
  off->SetEnabled(false);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"E Thrower.OnEnable: boom in OnEnable",
                                                 "E Thrower.OnDisable: boom in OnDisable"}));
  EXPECT_TRUE(on->Enabled());
  EXPECT_FALSE(off->Enabled());
}

}  // namespace
}  // namespace engine
