/*
 * Checks animation from single curves up to a playing Animator. Clips built in code have keys at 0
 * and 1 second and round end values, so each expected pose is a simple product of time and reach.
 * The clip tests sample and validate directly; the animator tests put a controller on a small
 * "Model" with a child "Arm" and read the pose after Play or after a frame. Curves find their
 * targets by name, so the object names must match the paths in the clips.
 */
#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/animator.h"
#include "engine/assets/mesh.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"

namespace engine {
namespace {

// Moves child "Arm" from x 0 to x 2 over one second and turns the root 90° about Y.
std::shared_ptr<AnimationClip> Wave(const std::string& name, float reach) {
  // The loop flag is left at its default, which the wrapping test relies on: the clip repeats
  // until it is told not to.
  auto clip = std::make_shared<AnimationClip>(name);
  clip->length = 1.0f;
  TransformCurve arm;
  arm.path = "Arm";
  arm.position = {{0.0f, Vec3(0)}, {1.0f, Vec3(reach, 0, 0)}};
  // No path is set, so this curve applies to the object the clip is sampled on, not to a child.
  TransformCurve root;
  root.rotation = {{0.0f, Quat(1, 0, 0, 0)}, {1.0f, QuatAngleAxis(90, kUp)}};
  // The order matters to the tests: index 0 is the arm's position curve and index 1 the root's
  // rotation curve.
  clip->curves = {arm, root};
  return clip;
}

TEST(AnimationClipTest, SamplingInterpolatesHoldsAndWraps) {
  auto clip = Wave("wave", 2.0f);
  const TransformCurve& arm = clip->curves[0];
  // A quarter of the way from 0 to 2 is 0.5. Outside the keys the nearest one holds: time -1 gives
  // the first value and time 9 the last, with no wrapping at this level.
  EXPECT_FLOAT_EQ(AnimationClip::SampleCurve(arm, 0.25f).position.x, 0.5f);
  EXPECT_FLOAT_EQ(AnimationClip::SampleCurve(arm, -1.0f).position.x, 0.0f);
  EXPECT_FLOAT_EQ(AnimationClip::SampleCurve(arm, 9.0f).position.x, 2.0f);
  // A curve without rotation keys says so, and its rotation is then not to be used.
  EXPECT_FALSE(AnimationClip::SampleCurve(arm, 0.5f).hasRotation);
  TransformCurve step = arm;
  step.interpolation = CurveInterpolation::Step;
  // A step curve keeps the earlier key's value until the next key is reached, so 0.9 still gives
  // 0.
  EXPECT_FLOAT_EQ(AnimationClip::SampleCurve(step, 0.9f).position.x, 0.0f);
  const Quat half = AnimationClip::SampleCurve(clip->curves[1], 0.5f).rotation;
  EXPECT_NEAR(glm::degrees(glm::angle(half)), 45.0f, 1e-3f);

  // Wrapping is a separate stage before sampling: a looping clip of 1 s turns 1.25 into 0.25, and
  // one that does not loop stops at its end, 1.0.
  EXPECT_FLOAT_EQ(clip->WrapTime(1.25f), 0.25f);
  clip->loop = false;
  EXPECT_FLOAT_EQ(clip->WrapTime(1.25f), 1.0f);
}

TEST(AnimationClipTest, ValidateRefusesDisorderedOrNonFiniteKeys) {
  auto clip = Wave("wave", 1.0f);
  EXPECT_EQ(clip->Validate().Error(), "");
  // Times must strictly increase, so two keys at 0.5 count as out of order. Each case after this
  // starts from a fresh clip to keep one fault from hiding another.
  clip->curves[0].position = {{0.5f, Vec3(0)}, {0.5f, Vec3(1)}};
  EXPECT_NE(clip->Validate().Error().find("out of order"), std::string::npos);
  clip = Wave("wave", 1.0f);
  clip->curves[0].position[1].value.y = INFINITY;
  EXPECT_NE(clip->Validate().Error().find("not finite"), std::string::npos);
  clip = Wave("wave", 1.0f);
  // The last key stays at 1.0 and is now beyond the end.
  clip->length = 0.5f;
  EXPECT_NE(clip->Validate().Error().find("past the clip length"), std::string::npos);
}

class AnimatorTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    controller = std::make_shared<AnimatorController>("seat");
    // Each state has a name, a clip and a speed. State and clip names differ on purpose: Play
    // takes "idle", while an override is keyed by the clip name "ani_idle".
    controller->states = {{"idle", Wave("ani_idle", 2.0f), 1.0f}, {"fast", Wave("ani_fast", 4.0f), 2.0f}};
    controller->defaultState = "idle";
    root = GameObject::Create("Model");
    arm = GameObject::Create("Arm", root->transform());
  }
  std::shared_ptr<AnimatorController> controller;
  GameObject* root = nullptr;
  GameObject* arm = nullptr;
};

TEST_F(AnimatorTest, PlaysTheDefaultStateThenNamedStatesEachFrame) {
  auto* animator = root->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(controller);
  PlayerLoop::RunFrame();  // Start enters "idle" and the first Update advances it
  EXPECT_EQ(animator->CurrentStateName(), "idle");
  const float dt = 1.0f / 30.0f;
  EXPECT_NEAR(arm->transform()->localPosition.x, 2.0f * dt, 1e-4f);

  // Starting halfway through gives 4 * 0.5 = 2. The next frame adds 1/30 s at speed 2, so x
  // becomes 4 * (0.5 + 0.0667), about 2.27.
  animator->Play("fast", 0.5f);
  EXPECT_EQ(animator->CurrentStateName(), "fast");
  EXPECT_NEAR(arm->transform()->localPosition.x, 2.0f, 1e-4f);  // posed at once
  PlayerLoop::RunFrame();
  EXPECT_NEAR(arm->transform()->localPosition.x, 4.0f * (0.5f + 2.0f * dt), 1e-3f);  // state speed 2

  test::LogCapture log;
  // An unknown state is only warned about, and the state already playing goes on.
  animator->Play("missing");
  EXPECT_TRUE(log.Contains("W Animator.Play: state 'missing' could not be found"));
  EXPECT_EQ(animator->CurrentStateName(), "fast");
}

TEST_F(AnimatorTest, OverrideControllerSwapsClipsByName) {
  auto over = std::make_shared<AnimatorOverrideController>(controller, "PlayerOverrideAnimator");
  // The replacement reaches to -2, so halfway through x is -1; the sign tells which clip was used.
  over->SetClip("ani_idle", Wave("ani_idle_female", -2.0f));
  auto* animator = root->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(over);
  animator->Play("idle", 0.5f);
  EXPECT_NEAR(arm->transform()->localPosition.x, -1.0f, 1e-4f);

  // A second instance keeps its own table.
  auto other = over->Copy();
  // A null clip removes the override, and the state falls back to the controller's own clip.
  other->SetClip("ani_idle", nullptr);
  EXPECT_EQ(other->ClipForState("idle")->Name(), "ani_idle");
  EXPECT_EQ(over->ClipForState("idle")->Name(), "ani_idle_female");

  // Changing the override while the state plays takes effect on the next frame.
  over->SetClip("ani_idle", nullptr);
  PlayerLoop::RunFrame();
  // The state keeps its time across the swap: the original clip at 0.5 + 1/30 gives about 1.07.
  // The override would give a negative value, and a restart from 0 only about 0.07.
  EXPECT_GT(arm->transform()->localPosition.x, 0.9f);
}

TEST_F(AnimatorTest, DestroyedTargetsAreSkipped) {
  auto* animator = root->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(controller);
  animator->Play("idle");
  // Play has already posed the arm once, so the following frame meets a target that was there
  // before and must pass over it without ending the state.
  GameObject::DestroyImmediate(arm);
  PlayerLoop::RunFrame();
  EXPECT_EQ(animator->CurrentStateName(), "idle");
}

// A mesh with blend shapes of these names (no vertices: only the names count).
std::shared_ptr<Mesh> ShapesMesh(std::initializer_list<const char*> names) {
  auto mesh = std::make_shared<Mesh>("face");
  // The position in the name list becomes the shape index that the weight checks use.
  for (const char* n : names) mesh->blendShapes.push_back({n, {}});
  return mesh;
}

// "jawOpen" of the renderer on "Arm" from 0 to 100 over the clip's second.
std::shared_ptr<AnimationClip> Talk() {
  auto clip = std::make_shared<AnimationClip>("talk");
  clip->length = 1.0f;
  clip->blendShapeCurves = {{"Arm", "jawOpen", CurveInterpolation::Linear, {{0.0f, 0.0f}, {1.0f, 100.0f}}}};
  return clip;
}

TEST(AnimationClipTest, BlendShapeCurvesSampleValidateAndSetWeightsByName) {
  auto clip = Talk();
  EXPECT_EQ(clip->Validate().Error(), "");
  // Weights run from 0 to 100, so a quarter of the second gives 25.
  EXPECT_FLOAT_EQ(AnimationClip::SampleWeight(clip->blendShapeCurves[0], 0.25f), 25.0f);
  BlendShapeCurve step = clip->blendShapeCurves[0];
  step.interpolation = CurveInterpolation::Step;
  EXPECT_FLOAT_EQ(AnimationClip::SampleWeight(step, 0.9f), 0.0f);

  GameObject* root = GameObject::Create("Model");
  GameObject* arm = GameObject::Create("Arm", root->transform());
  auto* renderer = arm->AddComponent<SkinnedMeshRenderer>();
  renderer->SetSharedMesh(ShapesMesh({"blink", "jawOpen"}));
  // The curve names the child "Arm" and the shape "jawOpen", which has index 1 in this mesh;
  // "blink" at index 0 has no curve and stays at 0.
  clip->SampleAnimation(*root->transform(), 0.5f);
  EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(1), 50.0f);
  EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), 0.0f);
  EXPECT_EQ(clip->Copy()->blendShapeCurves, clip->blendShapeCurves);

  clip->blendShapeCurves[0].keys[1].value = NAN;
  EXPECT_NE(clip->Validate().Error().find("blend shape 'jawOpen': value is not finite"), std::string::npos);
  clip = Talk();
  clip->blendShapeCurves[0].blendShape.clear();
  EXPECT_NE(clip->Validate().Error().find("without a shape name"), std::string::npos);
  // This test has no fixture to clear up after it, and destroying the root takes the arm along.
  GameObject::DestroyImmediate(root);
}

// The shape is found by name in the renderer's mesh of the moment: a mesh
// swapped in while the state plays (a new head) gets its own index.
TEST_F(AnimatorTest, BlendShapeCurvesFollowTheRenderersMesh) {
  controller->states = {{"talk", Talk(), 1.0f}};
  controller->defaultState = "talk";
  auto* renderer = arm->AddComponent<SkinnedMeshRenderer>();
  renderer->SetSharedMesh(ShapesMesh({"jawOpen"}));
  auto* animator = root->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(controller);
  animator->Play("talk", 0.5f);
  EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), 50.0f);
  renderer->SetSharedMesh(ShapesMesh({"blink", "smile", "jawOpen"}));
  // Read after the swap as a baseline, because the test does not fix what weight a new mesh starts
  // with, only that "jawOpen" playback leaves index 0 alone.
  const float blink = renderer->GetBlendShapeWeight(0);
  animator->Play("talk", 0.25f);
  // The shape moved from index 0 to index 2 with the new mesh. An index remembered from the first
  // Play would have written 25 to "blink".
  EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(2), 25.0f);
  EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), blink);
  renderer->SetSharedMesh(ShapesMesh({"blink"}));  // no such shape: nothing set, nothing refused
  engine::test::LogCapture log;
  animator->Play("talk", 0.75f);
  EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), blink);
  EXPECT_FALSE(log.Contains("W "));
}

}  // namespace
}  // namespace engine
