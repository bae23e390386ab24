#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../core/test_support.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/dynamics/dynamics_avatar.h"
#include "engine/game_object.h"
#include "engine/player_loop.h"

namespace engine::dynamics {
namespace {

using test::EngineTest;

GameObject* Child(GameObject* parent, const std::string& name, Vec3 local = Vec3(0.0f)) {
  GameObject* g = GameObject::Create(name, parent->transform());
  g->transform()->localPosition = local;
  return g;
}

// A base model: root/Hips/Spine/Neck/Head, plus a child "BodyCull".
struct Base {
  GameObject* model = nullptr;
  GameObject* hips = nullptr;
  GameObject* neck = nullptr;
  GameObject* head = nullptr;
  DynamicsAvatar* avatar = nullptr;
};

Base MakeBase() {
  Base b;
  b.model = GameObject::Create("base");
  GameObject* root = Child(b.model, "root");
  b.hips = Child(root, "Hips", {0, 1.0f, 0});
  GameObject* spine = Child(b.hips, "Spine", {0, 0.2f, 0});
  b.neck = Child(spine, "Neck", {0, 0.3f, 0});
  b.head = Child(b.neck, "Head", {0, 0.1f, 0});
  Child(b.model, "BodyCull");
  b.avatar = b.model->AddComponent<DynamicsAvatar>();
  return b;
}

// A hair part with its own copy of the skeleton down to the head, and a
// two-bone strand "hair_01/hair_02" below its head copy; its skinned mesh is
// bound to the copy's Hips and Head and to the strand.
struct Part {
  GameObject* object = nullptr;
  GameObject* head = nullptr;
  GameObject* strand = nullptr;
  GameObject* strandTip = nullptr;
  SkinnedMeshRenderer* renderer = nullptr;
};

Part MakePart(const std::string& name, const std::string& strandName = "hair_01") {
  Part p;
  p.object = GameObject::Create(name);
  GameObject* root = Child(p.object, "root");
  GameObject* hips = Child(root, "Hips", {0, 1.0f, 0});
  GameObject* spine = Child(hips, "Spine", {0, 0.2f, 0});
  GameObject* neck = Child(spine, "Neck", {0, 0.3f, 0});
  p.head = Child(neck, "Head", {0, 0.1f, 0});
  p.strand = Child(p.head, strandName, {0, 0.1f, -0.05f});
  p.strandTip = Child(p.strand, strandName + "_tip", {0, -0.1f, 0});
  GameObject* mesh = Child(p.object, name + "_mesh");
  p.renderer = mesh->AddComponent<SkinnedMeshRenderer>();
  p.renderer->bones = {hips->transform(), p.head->transform(), p.strand->transform()};
  p.renderer->rootBone = hips->transform();
  p.object->AddComponent<DynamicsAvatarParts>();
  return p;
}

class DynamicsAvatarTest : public EngineTest {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) PlayerLoop::RunFrame();
  }
};

TEST_F(DynamicsAvatarTest, AttachBindsBonesByNameAndDetachUndoesIt) {
  Base base = MakeBase();
  Part part = MakePart("hair");
  part.object->transform()->SetParent(base.model->transform(), false);
  const auto ownBones = part.renderer->bones;
  const Vec3 strandPos = part.strand->transform()->localPosition;

  ASSERT_TRUE(base.avatar->AttachAvatarParts(part.object));
  EXPECT_TRUE(base.avatar->IsAttached(part.object));
  EXPECT_EQ(part.object->GetComponent<DynamicsAvatarParts>()->Avatar(), base.avatar);
  // Bones with base names now follow the base skeleton; the strand is the
  // part's own and hangs from the base head.
  ASSERT_EQ(part.renderer->bones.size(), 3u);
  EXPECT_EQ(part.renderer->bones[0].Get(), base.hips->transform());
  EXPECT_EQ(part.renderer->bones[1].Get(), base.head->transform());
  EXPECT_EQ(part.renderer->bones[2].Get(), part.strand->transform());
  EXPECT_EQ(part.renderer->rootBone.Get(), base.hips->transform());
  EXPECT_EQ(part.strand->transform()->Parent(), base.head->transform());
  EXPECT_EQ(part.strand->transform()->localPosition, strandPos);

  // The strand follows the base head.
  base.neck->transform()->localRotation = QuatAngleAxis(90.0f, kRight);
  EXPECT_NEAR(glm::distance(part.strand->transform()->Position(),
                            base.head->transform()->TransformPoint(strandPos)), 0.0f, 1e-5f);

  base.avatar->DetachAvatarParts(part.object);
  EXPECT_FALSE(base.avatar->IsAttached(part.object));
  EXPECT_EQ(part.object->GetComponent<DynamicsAvatarParts>()->Avatar(), nullptr);
  EXPECT_EQ(part.renderer->bones, ownBones);
  EXPECT_EQ(part.renderer->rootBone.Get(), ownBones[0].Get());
  EXPECT_EQ(part.strand->transform()->Parent(), part.head->transform());
  EXPECT_EQ(part.strand->transform()->localPosition, strandPos);
  EXPECT_EQ(base.head->transform()->ChildCount(), 0);
  // Detaching twice, or something never attached, changes nothing.
  base.avatar->DetachAvatarParts(part.object);
  base.avatar->DetachAvatarParts(nullptr);
  EXPECT_EQ(base.avatar->AttachedCount(), 0);
}

TEST_F(DynamicsAvatarTest, RefusesWhatCannotBeAttached) {
  test::LogCapture log;
  Base base = MakeBase();
  Base other = MakeBase();
  Part part = MakePart("hair");
  GameObject* bare = GameObject::Create("bare");
  EXPECT_FALSE(base.avatar->AttachAvatarParts(nullptr));
  EXPECT_FALSE(base.avatar->AttachAvatarParts(bare));
  EXPECT_TRUE(log.Contains("W DynamicsAvatar: 'bare' has no DynamicsAvatarParts"));
  base.model->AddComponent<DynamicsAvatarParts>();
  EXPECT_FALSE(base.avatar->AttachAvatarParts(base.model));
  ASSERT_TRUE(base.avatar->AttachAvatarParts(part.object));
  EXPECT_FALSE(base.avatar->AttachAvatarParts(part.object));
  EXPECT_FALSE(other.avatar->AttachAvatarParts(part.object));
  EXPECT_EQ(base.avatar->AttachedCount(), 1);
  EXPECT_EQ(other.avatar->AttachedCount(), 0);
}

TEST_F(DynamicsAvatarTest, SwappingPartsLeavesOnlyTheNewPartsNodes) {
  Base base = MakeBase();
  Part first = MakePart("hair_a");
  Part second = MakePart("hair_b", "hair_long");
  for (Part* p : {&first, &second}) p->object->transform()->SetParent(base.model->transform(), false);
  ASSERT_TRUE(base.avatar->AttachAvatarParts(first.object));
  base.avatar->DetachAvatarParts(first.object);
  GameObject::DestroyImmediate(first.object);
  ASSERT_TRUE(base.avatar->AttachAvatarParts(second.object));
  // The second part binds to the base skeleton, not to the first part's copy.
  EXPECT_EQ(second.renderer->bones[1].Get(), base.head->transform());
  ASSERT_EQ(base.head->transform()->ChildCount(), 1);
  EXPECT_EQ(base.head->transform()->GetChild(0), second.strand->transform());
}

TEST_F(DynamicsAvatarTest, PartDestroyedWhileAttachedTakesItsNodesAlong) {
  Base base = MakeBase();
  Part part = MakePart("hair");
  part.object->transform()->SetParent(base.model->transform(), false);
  ASSERT_TRUE(base.avatar->AttachAvatarParts(part.object));
  Handle<GameObject> strand = part.strand;
  GameObject::DestroyImmediate(part.object);
  EXPECT_EQ(base.avatar->AttachedCount(), 0);
  Frames(1);
  EXPECT_FALSE(strand);
  EXPECT_EQ(base.head->transform()->ChildCount(), 0);

  // Destroying the whole base model with a part attached is clean too.
  Part again = MakePart("hair2");
  again.object->transform()->SetParent(base.model->transform(), false);
  ASSERT_TRUE(base.avatar->AttachAvatarParts(again.object));
  GameObject::Destroy(base.model);
  Frames(1);
  EXPECT_EQ(GameObject::Find("Head"), nullptr);
}

TEST_F(DynamicsAvatarTest, OnlyBonesWithThePrefixSpring) {
  Base base = MakeBase();
  Part hair = MakePart("hair");
  Part cloth = MakePart("cloth", "skirt_01");
  ASSERT_TRUE(base.avatar->AttachAvatarParts(hair.object));
  ASSERT_TRUE(base.avatar->AttachAvatarParts(cloth.object));
  // hair_01 (tail: its child) and hair_01_tip (tail: its own offset continued).
  ASSERT_EQ(base.avatar->Springs(hair.object)->Joints().size(), 2u);
  EXPECT_TRUE(base.avatar->Springs(cloth.object)->Joints().empty());
  EXPECT_EQ(base.avatar->Springs(base.model), nullptr);
}

// The strand's tail direction in the base head's space.
Vec3 TailInHead(const Part& p, const Base& b) {
  const Vec3 tip = p.strandTip->transform()->Position();
  const Vec3 root = p.strand->transform()->Position();
  return glm::normalize(glm::inverse(b.head->transform()->Rotation()) * (tip - root));
}

TEST_F(DynamicsAvatarTest, HairLagsBehindAHeadTurnThenSettles) {
  Base base = MakeBase();
  Part part = MakePart("hair");
  part.object->GetComponent<DynamicsAvatarParts>()->spring.gravity = Vec3(0.0f);
  ASSERT_TRUE(base.avatar->AttachAvatarParts(part.object));
  const Vec3 rest = TailInHead(part, base);
  Frames(10);
  // Nothing moves: no gravity, nothing turned.
  EXPECT_NEAR(glm::distance(TailInHead(part, base), rest), 0.0f, 1e-4f);

  base.neck->transform()->localRotation = QuatAngleAxis(60.0f, kUp) * QuatAngleAxis(40.0f, kRight);
  Frames(1);
  const float lag = glm::distance(TailInHead(part, base), rest);
  EXPECT_GT(lag, 0.05f);
  Frames(150);
  EXPECT_LT(glm::distance(TailInHead(part, base), rest), 0.02f);

  // Detaching puts the strand back at rest, in the piece.
  base.avatar->DetachAvatarParts(part.object);
  EXPECT_EQ(part.strand->transform()->localRotation, Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(DynamicsAvatarTest, MovingTheWholeModelGivesNoSwing) {
  Base base = MakeBase();
  Part part = MakePart("hair");
  part.object->GetComponent<DynamicsAvatarParts>()->spring.gravity = Vec3(0.0f);
  base.model->transform()->localPosition = Vec3(999999.0f, 0.0f, 0.0f);
  ASSERT_TRUE(base.avatar->AttachAvatarParts(part.object));
  Frames(2);
  base.model->transform()->localPosition = Vec3(0.0f);
  base.model->transform()->localRotation = QuatAngleAxis(180.0f, kUp);
  Frames(1);
  EXPECT_NEAR(glm::angle(part.strand->transform()->localRotation), 0.0f, 1e-3f);
}

TEST_F(DynamicsAvatarTest, ExtremeSettingsStayFiniteAndKeepBoneLengths) {
  struct Case {
    float stiffness, damping;
    Vec3 gravity;
  } cases[] = {
      {0.0f, 0.0f, {0, -50.0f, 0}},
      {500.0f, 0.0f, {0, 0, 0}},
      {1.0f, 1.0f, {3, -9.8f, 1}},
      {NAN, 7.0f, {INFINITY, 0, 0}},
  };
  for (const Case& c : cases) {
    Base base = MakeBase();
    Part part = MakePart("hair");
    SpringBoneSettings& s = part.object->GetComponent<DynamicsAvatarParts>()->spring;
    s.stiffness = c.stiffness;
    s.damping = c.damping;
    s.gravity = c.gravity;
    ASSERT_TRUE(base.avatar->AttachAvatarParts(part.object));
    const float length = glm::distance(part.strandTip->transform()->Position(), part.strand->transform()->Position());
    for (int i = 0; i < 120; ++i) {
      base.neck->transform()->localRotation = QuatAngleAxis(static_cast<float>(i * 37 % 180) - 90.0f, kUp);
      Frames(1);
      const Quat q = part.strand->transform()->localRotation;
      ASSERT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
          << "stiffness " << c.stiffness << " frame " << i;
    }
    EXPECT_NEAR(glm::distance(part.strandTip->transform()->Position(), part.strand->transform()->Position()), length, 1e-4f);
    for (const SpringJoint& j : base.avatar->Springs(part.object)->Joints()) {
      EXPECT_TRUE(std::isfinite(j.tail.x) && std::isfinite(j.tail.y) && std::isfinite(j.tail.z));
    }
    GameObject::DestroyImmediate(base.model);
    GameObject::DestroyImmediate(part.object);
  }
}

TEST_F(DynamicsAvatarTest, GravityMakesHairSagWithinItsLength) {
  Base base = MakeBase();
  Part part = MakePart("hair");
  // A strand sticking out sideways.
  part.strandTip->transform()->localPosition = Vec3(0.1f, 0.0f, 0.0f);
  SpringBoneSettings& s = part.object->GetComponent<DynamicsAvatarParts>()->spring;
  s.stiffness = 0.2f;
  s.gravity = Vec3(0.0f, -2.0f, 0.0f);
  ASSERT_TRUE(base.avatar->AttachAvatarParts(part.object));
  const Vec3 before = part.strandTip->transform()->Position();
  Frames(90);
  const Vec3 after = part.strandTip->transform()->Position();
  EXPECT_LT(after.y, before.y - 0.02f);
  EXPECT_NEAR(glm::distance(after, part.strand->transform()->Position()), 0.1f, 1e-4f);
}

TEST_F(DynamicsAvatarTest, ABaseModelsOwnSpringJointsSwingAndPartsKeepTheirs) {
  // A base that comes with its hair: a strand "spring_tail" below its head
  // (collected when the component wakes), next to a face bone "hairAll".
  GameObject* model = GameObject::Create("vrm_base");
  GameObject* neck = Child(Child(Child(model, "root"), "Hips", {0, 1.0f, 0}), "Neck", {0, 0.5f, 0});
  GameObject* head = Child(neck, "Head", {0, 0.1f, 0});
  Child(head, "hairAll", {0, 0.16f, 0});
  GameObject* strand = Child(head, "spring_tail", {0, 0.1f, -0.05f});
  GameObject* tip = Child(strand, "spring_tail_end", {0, -0.12f, 0});
  auto* avatar = model->AddComponent<DynamicsAvatar>();
  avatar->spring.gravity = Vec3(0.0f);
  avatar->BuildOwnSprings();
  ASSERT_EQ(avatar->OwnSprings().Joints().size(), 2u);
  const auto tailInHead = [&] {
    return glm::normalize(glm::inverse(head->transform()->Rotation()) *
                          (tip->transform()->Position() - strand->transform()->Position()));
  };
  const Vec3 rest = tailInHead();
  Frames(5);
  EXPECT_NEAR(glm::distance(tailInHead(), rest), 0.0f, 1e-4f);
  neck->transform()->localRotation = QuatAngleAxis(60.0f, kUp) * QuatAngleAxis(40.0f, kRight);
  Frames(1);
  EXPECT_GT(glm::distance(tailInHead(), rest), 0.05f);
  Frames(150);
  EXPECT_LT(glm::distance(tailInHead(), rest), 0.02f);

  // Nodes that came in with a part keep belonging to that part, whatever their names.
  Part part = MakePart("hair", "spring_01");
  ASSERT_TRUE(avatar->AttachAvatarParts(part.object));
  avatar->BuildOwnSprings();
  EXPECT_EQ(avatar->OwnSprings().Joints().size(), 2u);
  EXPECT_TRUE(avatar->Springs(part.object)->Joints().empty());  // its prefix is "hair"
  GameObject::Destroy(model);
  GameObject::Destroy(part.object);
}

}  // namespace
}  // namespace engine::dynamics
