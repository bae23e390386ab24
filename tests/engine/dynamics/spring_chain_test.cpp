// Spring chains' own settings and colliders, from a template to the
// simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../core/test_support.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/template.h"
#include "engine/dynamics/dynamics_avatar.h"
#include "engine/dynamics/spring_chain.h"
#include "engine/game_object.h"
#include "engine/player_loop.h"

namespace engine::dynamics {
namespace {

using test::EngineTest;

TemplateNode ChainNode(const std::string& name, Vec3 local, std::vector<TemplateNode> children = {}) {
  TemplateNode n;
  n.name = name;
  n.localPosition = local;
  n.children = std::move(children);
  return n;
}

GameObject* Attach(GameObject* parent, const std::string& name, Vec3 local) {
  GameObject* g = GameObject::Create(name, parent->transform());
  g->transform()->localPosition = local;
  return g;
}

// A base with a head and, below it, one two-bone strand per entry, each
// hanging 0.1 m down from its own chain.
struct Strands {
  GameObject* model = nullptr;
  GameObject* neck = nullptr;
  GameObject* head = nullptr;
  std::vector<GameObject*> roots;
  std::vector<GameObject*> tips;
};

Strands MakeStrands(int count) {
  Strands s;
  s.model = GameObject::Create("vrm_base");
  s.neck = Attach(Attach(Attach(s.model, "root", Vec3(0.0f)), "Hips", {0, 1.0f, 0}), "Neck", {0, 0.5f, 0});
  s.head = Attach(s.neck, "Head", {0, 0.1f, 0});
  for (int i = 0; i < count; ++i) {
    const std::string name = "spring_strand" + std::to_string(i);
    GameObject* root = Attach(s.head, name, {0.05f * static_cast<float>(i), 0.1f, -0.05f});
    s.roots.push_back(root);
    s.tips.push_back(Attach(root, name + "_end", {0, -0.1f, 0}));
  }
  return s;
}

class SpringChainTest : public EngineTest {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) PlayerLoop::RunFrame();
  }
};

TEST_F(SpringChainTest, ChainsAndCollidersComeFromTheTemplateClampedAndOldContentKeepsTheDefaults) {
  TemplateNode head = ChainNode("Head", {0, 1.6f, 0});
  ComponentDescription sphere;
  sphere.type = "SpringBoneCollider";
  sphere.numbers["radius"] = 0.08;
  sphere.vectors["offset"] = Vec4(0, 0.05f, 0, 0);
  ComponentDescription capsule;
  capsule.type = "SpringBoneCollider";
  capsule.numbers["radius"] = -1.0;  // clamped to 0
  capsule.vectors["offset"] = Vec4(0.1f, 0, 0, 0);
  capsule.vectors["tail"] = Vec4(-0.1f, 0, 0, 0);
  head.components = {sphere, capsule};

  TemplateNode front = ChainNode("spring_front", {0, 0.1f, 0.08f}, {ChainNode("spring_front_end", {0, -0.1f, 0})});
  ComponentDescription chain;
  chain.type = "SpringBoneChain";
  chain.numbers["stiffness"] = 2.5;
  chain.numbers["damping"] = 7.0;  // clamped to 1
  chain.numbers["hitRadius"] = 0.02;
  chain.vectors["gravity"] = Vec4(0, -0.5f, 0, 0);
  chain.nodes["colliders"] = {"vrm_base/Head"};
  front.components = {chain};
  // A chain without a component: the system's settings, as before chains.
  TemplateNode back = ChainNode("spring_back", {0, 0.1f, -0.08f}, {ChainNode("spring_back_end", {0, -0.1f, 0})});
  head.children = {front, back};

  Template prefab("vrm_base");
  prefab.roots.push_back(ChainNode("vrm_base", Vec3(0.0f), {head}));
  GameObject* model = Instantiate(prefab);
  ASSERT_NE(model, nullptr);
  auto* avatar = model->AddComponent<DynamicsAvatar>();
  const SpringBoneSystem& springs = avatar->OwnSprings();
  ASSERT_EQ(springs.Joints().size(), 4u);
  ASSERT_EQ(springs.Chains().size(), 1u);
  const SpringChainSettings& c = springs.Chains()[0];
  EXPECT_FLOAT_EQ(c.stiffness, 2.5f);
  EXPECT_FLOAT_EQ(c.damping, 1.0f);
  EXPECT_FLOAT_EQ(c.hitRadius, 0.02f);
  EXPECT_EQ(c.gravity, Vec3(0, -0.5f, 0));
  ASSERT_EQ(c.colliders.size(), 2u);
  ASSERT_EQ(springs.Colliders().size(), 2u);
  EXPECT_FLOAT_EQ(springs.Colliders()[0].radius, 0.08f);
  EXPECT_FALSE(springs.Colliders()[0].capsule);
  EXPECT_FLOAT_EQ(springs.Colliders()[1].radius, 0.0f);
  EXPECT_TRUE(springs.Colliders()[1].capsule);
  EXPECT_EQ(springs.Colliders()[1].tail, Vec3(-0.1f, 0, 0));
  // Each joint names the chain it is under: the front strand and its end
  // take the chain, the back strand the system's settings.
  int chained = 0, plain = 0;
  for (const SpringJoint& j : springs.Joints()) {
    const std::string name = j.bone.Get()->gameObject()->Name();
    if (name.rfind("spring_front", 0) == 0) {
      chained += j.chain == 0;
    } else {
      plain += j.chain == -1;
    }
  }
  EXPECT_EQ(chained, 2);
  EXPECT_EQ(plain, 2);
  GameObject::Destroy(model);
}

TEST_F(SpringChainTest, AStifferChainSettlesSooner) {
  Strands s = MakeStrands(2);
  for (int i = 0; i < 2; ++i) {
    auto* chain = s.roots[static_cast<size_t>(i)]->AddComponent<SpringBoneChain>();
    chain->stiffness = i == 0 ? 0.3f : 3.0f;
    chain->damping = 0.5f;
    chain->gravity = Vec3(0.0f);
  }
  auto* avatar = s.model->AddComponent<DynamicsAvatar>();
  ASSERT_EQ(avatar->OwnSprings().Chains().size(), 2u);
  const auto offRest = [&](int i) {
    const Vec3 down = glm::inverse(s.head->transform()->Rotation()) *
                      (s.tips[static_cast<size_t>(i)]->transform()->Position() -
                       s.roots[static_cast<size_t>(i)]->transform()->Position());
    return glm::distance(glm::normalize(down), Vec3(0, -1, 0));
  };
  s.neck->transform()->localRotation = QuatAngleAxis(60.0f, kUp) * QuatAngleAxis(40.0f, kRight);
  // The last frame each strand is away from its rest direction.
  int lastAway[2] = {-1, -1};
  for (int frame = 0; frame < 150; ++frame) {
    Frames(1);
    for (int i = 0; i < 2; ++i) {
      if (offRest(i) >= 0.01f) lastAway[i] = frame;
    }
  }
  EXPECT_GE(lastAway[1], 0);
  EXPECT_LT(lastAway[0], 149);
  EXPECT_LT(lastAway[1] * 2, lastAway[0]) << "stiff " << lastAway[1] << " soft " << lastAway[0];
  GameObject::Destroy(s.model);
}

TEST_F(SpringChainTest, ACollidersReachGrownByTheHitRadiusKeepsTheTailOut) {
  // A strand sticking out sideways sags under gravity towards where it would
  // hang, 0.1 m below its root: a sphere there (or a capsule lying across)
  // stands in the way.
  struct Case {
    const char* what;
    bool collider;
    bool capsule;
  } cases[] = {{"no collider", false, false}, {"sphere", true, false}, {"capsule", true, true}};
  for (const Case& k : cases) {
    Strands s = MakeStrands(1);
    s.tips[0]->transform()->localPosition = Vec3(0.1f, 0.0f, 0.0f);
    GameObject* body = Attach(s.head, "Body", {0.0f, 0.0f, -0.05f});
    auto* shape = body->AddComponent<SpringBoneCollider>();
    shape->radius = 0.05f;
    shape->capsule = k.capsule;
    shape->offset = k.capsule ? Vec3(-0.03f, 0.0f, 0.0f) : Vec3(0.0f);
    shape->tail = k.capsule ? Vec3(0.03f, 0.0f, 0.0f) : Vec3(0.0f);
    auto* chain = s.roots[0]->AddComponent<SpringBoneChain>();
    chain->stiffness = 0.0f;
    chain->gravity = Vec3(0, -1.0f, 0);
    chain->hitRadius = 0.01f;
    if (k.collider) chain->colliders.emplace_back(body->transform());
    s.model->AddComponent<DynamicsAvatar>();
    Frames(60);
    const Vec3 tip = s.tips[0]->transform()->Position();
    const Vec3 centre = body->transform()->Position();
    const float along = k.capsule ? std::clamp(tip.x - centre.x, -0.03f, 0.03f) : 0.0f;
    const float distance = glm::distance(tip, centre + Vec3(along, 0.0f, 0.0f));
    if (k.collider) {
      EXPECT_GT(distance, 0.06f - 1e-3f) << k.what;
    } else {
      EXPECT_LT(distance, 0.02f) << k.what;  // it hangs where the collider would be
    }
    EXPECT_NEAR(glm::distance(tip, s.roots[0]->transform()->Position()), 0.1f, 1e-4f) << k.what;
    GameObject::DestroyImmediate(s.model);
  }
}

}  // namespace
}  // namespace engine::dynamics
