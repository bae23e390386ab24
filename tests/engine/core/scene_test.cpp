#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "test_support.h"

namespace engine {
namespace {

using test::EngineTest;

// Records every hook call as "<object>.<hook>".
std::vector<std::string> g_sceneCalls;

class Recorder : public Component {
  ENGINE_COMPONENT(Recorder)
 public:
  void Awake() override { g_sceneCalls.push_back(gameObject()->Name() + ".Awake"); }
  void OnEnable() override { g_sceneCalls.push_back(gameObject()->Name() + ".OnEnable"); }
  void Start() override { g_sceneCalls.push_back(gameObject()->Name() + ".Start"); }
  void Update() override { g_sceneCalls.push_back(gameObject()->Name() + ".Update"); }
  void LateUpdate() override { g_sceneCalls.push_back(gameObject()->Name() + ".LateUpdate"); }
  void OnDisable() override { g_sceneCalls.push_back(gameObject()->Name() + ".OnDisable"); }
  void OnDestroy() override { g_sceneCalls.push_back(gameObject()->Name() + ".OnDestroy"); }
};

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_sceneCalls.clear();
  }
};

TEST_F(SceneTest, LifecycleHooksRunInOrder) {
  GameObject* a = GameObject::Create("a");
  a->AddComponent<Recorder>();
  EXPECT_EQ(g_sceneCalls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  PlayerLoop::RunFrame();
  EXPECT_EQ(g_sceneCalls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
  g_sceneCalls.clear();
  a->SetActive(false);
  PlayerLoop::RunFrame();
  a->SetActive(true);
  GameObject::DestroyImmediate(a);
  EXPECT_EQ(g_sceneCalls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(SceneTest, InactiveObjectIsNotAwokenUntilActivated) {
  GameObject* parent = GameObject::Create("p");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("c", parent->transform());
  child->AddComponent<Recorder>();
  EXPECT_TRUE(g_sceneCalls.empty());
  PlayerLoop::RunFrame();
  EXPECT_TRUE(g_sceneCalls.empty());
  parent->SetActive(true);
  EXPECT_EQ(g_sceneCalls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
}

TEST_F(SceneTest, HandlesReadEmptyOnceDestroyed) {
  GameObject* a = GameObject::Create("a");
  GameObject* child = GameObject::Create("child", a->transform());
  Recorder* r = child->AddComponent<Recorder>();
  Handle<GameObject> ha(a), hc(child);
  Handle<Recorder> hr(r);

  GameObject::Destroy(a);  // at the end of the frame
  EXPECT_TRUE(ha);
  PlayerLoop::RunFrame();
  EXPECT_FALSE(ha);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(hr);
  EXPECT_TRUE(ha == nullptr);

  GameObject* b = GameObject::Create("b");
  Handle<GameObject> hb(b);
  GameObject::DestroyImmediate(b);  // at once
  EXPECT_FALSE(hb);
  EXPECT_EQ(GameObject::Find("b"), nullptr);
}

TEST_F(SceneTest, ChildrenAreDestroyedBeforeTheirParent) {
  GameObject* p = GameObject::Create("p");
  p->AddComponent<Recorder>();
  GameObject::Create("c", p->transform())->AddComponent<Recorder>();
  g_sceneCalls.clear();
  GameObject::DestroyImmediate(p);
  EXPECT_EQ(g_sceneCalls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable", "c.OnDestroy", "p.OnDestroy"}));
}

TEST_F(SceneTest, FindSeesActiveObjectsOnlyAndPathsSeeInactiveChildren) {
  GameObject* root = GameObject::Create("root");
  GameObject* hips = GameObject::Create("Hips", root->transform());
  GameObject* spine = GameObject::Create("Spine", hips->transform());
  EXPECT_EQ(GameObject::Find("Spine"), spine);
  EXPECT_EQ(GameObject::Find("root/Hips/Spine"), spine);
  hips->SetActive(false);
  EXPECT_EQ(GameObject::Find("Spine"), nullptr);
  EXPECT_EQ(root->transform()->Find("Hips/Spine"), spine->transform());
  EXPECT_EQ(root->transform()->Find("Hips/Nope"), nullptr);
}

TEST_F(SceneTest, FindObjectOfTypeSkipsInactiveObjects) {
  GameObject* a = GameObject::Create("a");
  Recorder* r = a->AddComponent<Recorder>();
  EXPECT_EQ(FindObjectOfType<Recorder>(), r);
  a->SetActive(false);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
}

TEST_F(SceneTest, KeptObjectsSurviveASceneLoadAndOthersDie) {
  SceneManager::RegisterBuiltIn("Other", [](Scene&) { GameObject::Create("fresh"); });
  GameObject* kept = GameObject::Create("kept");
  GameObject::Create("child", kept->transform());
  GameObject* lost = GameObject::Create("lost");
  Handle<GameObject> hk(kept), hl(lost);
  GameObject::DontDestroyOnLoad(kept);
  ASSERT_TRUE(SceneManager::LoadScene("Other"));
  EXPECT_TRUE(hk);
  EXPECT_FALSE(hl);
  EXPECT_EQ(GameObject::Find("kept/child")->Name(), "child");
  EXPECT_NE(GameObject::Find("fresh"), nullptr);
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Other");
  test::LogCapture log;
  EXPECT_FALSE(SceneManager::LoadScene("Missing"));
  EXPECT_TRUE(log.Contains("Missing"));
}

TEST_F(SceneTest, SetParentKeepsTheWorldPoseWhenAsked) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->localPosition = {1, 2, 3};
  parent->transform()->SetLocalEulerAngles({0, 90, 0});
  GameObject* child = GameObject::Create("child");
  child->transform()->localPosition = {0, 0, 5};

  child->transform()->SetParent(parent->transform(), true);
  const Vec3 p = child->transform()->Position();
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.z, 5, 1e-5);

  GameObject* other = GameObject::Create("other");
  other->transform()->localPosition = {0, 0, 1};
  other->transform()->SetParent(parent->transform(), false);
  const Vec3 q = other->transform()->Position();  // (1,2,3) + forward turned to +X
  EXPECT_NEAR(q.x, 2, 1e-5);
  EXPECT_NEAR(q.y, 2, 1e-5);
  EXPECT_NEAR(q.z, 3, 1e-5);

  // A parent cannot move under its own child.
  parent->transform()->SetParent(child->transform());
  EXPECT_EQ(parent->transform()->Parent(), nullptr);
}

class Stepper : public Component {
  ENGINE_COMPONENT(Stepper)
 public:
  std::vector<int> frames;
  Routine Run() {
    frames.push_back(Application::FrameCount());
    co_await NextFrame{};
    frames.push_back(Application::FrameCount());
    co_await WaitSeconds{0.09f};
    frames.push_back(Application::FrameCount());
    co_await EndOfFrame{};
    frames.push_back(Application::FrameCount());
  }
};

TEST_F(SceneTest, RoutinesResumeOnTheirWaitsAndStopWithTheirOwner) {
  GameObject* go = GameObject::Create("r");
  Stepper* s = go->AddComponent<Stepper>();
  s->StartRoutine(s->Run());
  EXPECT_EQ(s->frames, (std::vector<int>{0}));
  for (int i = 0; i < 6; ++i) PlayerLoop::RunFrame();
  // Frame 1 resumes; 0.09 s after frame 1 (time 1/30) is due at frame 4 (time 4/30).
  EXPECT_EQ(s->frames, (std::vector<int>{0, 1, 4, 4}));
  EXPECT_EQ(PlayerLoop::RoutineCount(), 0);

  Stepper* t = GameObject::Create("t")->AddComponent<Stepper>();
  t->StartRoutine(t->Run());
  GameObject::DestroyImmediate(t->gameObject());
  PlayerLoop::RunFrame();
  EXPECT_EQ(PlayerLoop::RoutineCount(), 0);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(SceneTest, AsyncLoadBuildsTheSceneOnTheNextFrameAndCompletes) {
  SceneManager::RegisterFromBundle("FromBundle", [](Scene&) { GameObject::Create("bundled"); });
  GameObject* old = GameObject::Create("old");
  Handle<GameObject> h(old);
  AsyncOperationPtr op = SceneManager::LoadSceneAsync("FromBundle");
  int completed = 0;
  op->OnCompleted([&](AsyncOperation&) {
    ++completed;
    EXPECT_NE(GameObject::Find("bundled"), nullptr);
  });
  EXPECT_FALSE(op->IsDone());
  EXPECT_TRUE(h);
  PlayerLoop::RunFrame();
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(h);
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);

  SceneManager::UnregisterFromBundle("FromBundle");
  test::LogCapture log;
  AsyncOperationPtr missing = SceneManager::LoadSceneAsync("FromBundle");
  PlayerLoop::RunFrame();
  EXPECT_FALSE(missing->IsDone());
  EXPECT_TRUE(log.Contains("FromBundle"));
}

}  // namespace
}  // namespace engine
