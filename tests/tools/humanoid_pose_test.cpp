// A humanoid model put into the module skeleton's rest pose at import: the
// bones on the model's axes, the arms lowered, the skinned mesh following.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/animator.h"
#include "engine/assets/animator_controller.h"
#include "engine/assets/instantiate.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/test_support.h"
#include "engine/game_object.h"
#include "gltf/gltf_importer.h"
#include "gltf/humanoid_pose.h"
#include "gltf/model_measure.h"
#include "gltf_json.h"
#include "tool/packer.h"
#include "tool/recipe.h"

// A namespace of its own: the test files are compiled together.
namespace content::humanoid_pose_test {
namespace {

using tools_test::ExternalPath;

const std::string kGodetteModel = ExternalPath("vrm/Godette/Godette_vrm_v4.vrm");
const std::string kVrm1Sample =
    ExternalPath("vrm/VRMC_vrm_expressions_isBinary_Overrides/VRMC_vrm_expressions_isBinary_Overrides.vrm");

std::unique_ptr<gltf::GltfImport> ImportHumanoid(const std::string& path, bool humanoid) {
  gltf::ImportOptions options;
  options.humanoidNames = humanoid;
  auto imp = gltf::GltfImport::ReadFile(path, {}, options);
  EXPECT_TRUE(imp) << imp.Error();
  return std::move(imp).ValueOr(nullptr);
}

engine::Vec3 RestOrigin(const gltf::GltfImport& imp, const std::string& bone) {
  const int node = imp.graph().FindNode(bone);
  EXPECT_GE(node, 0) << bone;
  return node < 0 ? engine::Vec3(0.0f) : engine::Vec3(imp.graph().WorldMatrix(node)[3]);
}

// The bones the clips key hang as on the sample skeleton: no rest rotation,
// each upper arm down and 12 degrees out to its own side.
void ExpectSampleRestPose(const gltf::GltfImport& imp) {
  for (const char* bone : {"Hips", "Spine", "Spine1", "Neck", "Head", "LeftArm", "LeftForeArm", "RightHand",
                           "LeftUpLeg", "RightLeg"}) {
    const int node = imp.graph().FindNode(bone);
    ASSERT_GE(node, 0) << bone;
    const engine::Quat r = imp.graph().nodes()[static_cast<size_t>(node)].rotation;
    EXPECT_GT(std::abs(r.w), 0.99999f) << bone;
  }
  for (const char* side : {"Left", "Right"}) {
    const engine::Vec3 arm = glm::normalize(RestOrigin(imp, std::string(side) + "ForeArm") -
                                            RestOrigin(imp, std::string(side) + "Arm"));
    const engine::Vec3 outward = glm::normalize(RestOrigin(imp, std::string(side) + "Arm") - RestOrigin(imp, "Spine"));
    EXPECT_NEAR(arm.y, -std::cos(glm::radians(gltf::kRestArmOutDegrees)), 1e-4f) << side;
    EXPECT_NEAR(std::abs(arm.x), std::sin(glm::radians(gltf::kRestArmOutDegrees)), 1e-4f) << side;
    EXPECT_GT(arm.x * outward.x, 0.0f) << side << ": the arm hangs to its own side";
  }
}

TEST(HumanoidPose, ATPosedVrmHangsItsArmsAndItsMeshFollows) {
  const auto exported = ImportHumanoid(kGodetteModel, false);
  const auto posed = ImportHumanoid(kGodetteModel, true);
  ASSERT_TRUE(exported && posed);
  ExpectSampleRestPose(*posed);

  // Skinned at rest (bone world times bind pose): the arms no longer reach
  // out, the height and the facing stay.
  const gltf::ModelMeasure before = gltf::MeasureModel(*exported, exported->graph().SceneRoots(0));
  const gltf::ModelMeasure after = gltf::MeasureModel(*posed, posed->graph().SceneRoots(0));
  EXPECT_LT(after.Size().x, 0.6f * before.Size().x);
  EXPECT_NEAR(after.Size().y, before.Size().y, 0.01f);
  EXPECT_NEAR(after.min.y, before.min.y, 1e-3f);
  ASSERT_TRUE(after.hasFacing);
  EXPECT_GT(after.facing.z, 0.95f);
  // The head did not move (the node keeps its index, not its name); the
  // hands came down beside the hips.
  const int head = posed->graph().FindNode("Head");
  ASSERT_GE(head, 0);
  EXPECT_LT(glm::length(RestOrigin(*posed, "Head") - engine::Vec3(exported->graph().WorldMatrix(head)[3])), 1e-4f);
  EXPECT_LT(RestOrigin(*posed, "LeftHand").y, RestOrigin(*posed, "Spine").y);

  bool said = false;
  for (const std::string& w : posed->warnings()) {
    said = said || (w.find("humanoid rest pose") != std::string::npos && w.find("arms lowered by") != std::string::npos);
  }
  EXPECT_TRUE(said);
}

TEST(HumanoidPose, RestRotationsOfAVrm1ModelGoAndWhatHangsOnItsBonesStays) {
  // The VRM 1.0 sample's bones carry rest rotations; its meshes are unskinned
  // nodes below the head.
  const auto exported = ImportHumanoid(kVrm1Sample, false);
  const auto posed = ImportHumanoid(kVrm1Sample, true);
  ASSERT_TRUE(exported && posed);
  ExpectSampleRestPose(*posed);
  for (const char* node : {"Validation Window", "Meter", "Meter Blink"}) {
    const int a = exported->graph().FindNode(node);
    const int b = posed->graph().FindNode(node);
    ASSERT_GE(a, 0) << node;
    ASSERT_GE(b, 0) << node;
    const engine::Mat4 wa = exported->graph().WorldMatrix(a);
    const engine::Mat4 wb = posed->graph().WorldMatrix(b);
    for (int c = 0; c < 4; ++c) EXPECT_LT(glm::length(wa[c] - wb[c]), 1e-4f) << node << " column " << c;
  }
}

TEST(HumanoidPose, ASmallVrmStandsOnTheFloorScaledAndSitsOnTheSeatAtTheClipsKeyedHips) {
  // Godette's hips stand 0.65 m high, the sample skeleton's 0.95 m: a
  // standing clip's hips (keyed for the sample skeleton at 0.95 m) come down
  // in proportion, so her feet reach the floor as theirs do; a seat's clip
  // (hips keyed on the chair at 0.545 m, 0.06 m back) played unscaled puts
  // her hips exactly there, on the seat with her feet hanging.
  const auto recipe = ParseRecipe(R"({"bundle": "godette", "assets": [{"type": "template", "name": "godette_base",
      "kind": "base", "source": ")" + kGodetteModel +
                                      R"(", "components": [{"node": "godette_base", "type": "Animator"}]}]})",
                                  ".");
  ASSERT_TRUE(recipe) << recipe.Error();
  std::vector<std::string> notes;
  const auto bytes = PackRecipe(*recipe, [&](const std::string& line) { notes.push_back(line); });
  ASSERT_TRUE(bytes) << bytes.Error();
  engine::test::LogCapture quiet;  // the materials' shader lives in no open bundle
  const auto bundle = engine::AssetBundle::LoadFromMemory(*bytes);
  ASSERT_TRUE(bundle);
  const auto prefab = bundle->LoadAsset<engine::Template>("godette_base");
  ASSERT_TRUE(prefab);
  engine::GameObject* model = engine::Instantiate(*prefab);
  ASSERT_NE(model, nullptr);
  auto* animator = model->GetComponent<engine::Animator>();
  engine::Transform* hips = model->transform()->Find("root/Hips");
  ASSERT_TRUE(animator && hips);
  const float standing = hips->Position().y - model->transform()->Position().y;
  EXPECT_NEAR(standing, 0.646f, 0.01f);
  EXPECT_NEAR(animator->positionScale, standing / 0.95f, 1e-4f);
  int said = 0;
  for (const std::string& n : notes) {
    said += n.find("the clips' positions scaled by 0.679, its hips' height over the sample skeleton's "
                   "(0.645 m over 0.95 m)") != std::string::npos;
  }
  EXPECT_EQ(said, 1);

  const auto hipsClip = [](const char* name, engine::Vec3 keyed) {
    auto clip = std::make_shared<engine::AnimationClip>(name);
    clip->length = 1.0f;
    engine::TransformCurve& curve = clip->curves.emplace_back();
    curve.path = "root/Hips";
    curve.position = {{0.0f, keyed}};
    return clip;
  };
  auto stand = hipsClip("stand", {0.0f, 0.95f, 0.0f});
  auto sit = hipsClip("sit", {0.0f, 0.545f, -0.06f});
  auto controller = std::make_shared<engine::AnimatorController>("seat");
  controller->states.push_back({"stand", stand, 1.0f});
  controller->states.push_back({"sit", sit, 1.0f});
  animator->SetRuntimeAnimatorController(controller);
  animator->Play("stand");
  EXPECT_NEAR(hips->localPosition.y, standing, 0.01f);
  EXPECT_NEAR(hips->localPosition.y, 0.95f * animator->positionScale, 1e-4f);
  animator->scalePositions = false;
  animator->Play("sit");
  EXPECT_EQ(hips->localPosition, engine::Vec3(0.0f, 0.545f, -0.06f));
  // Standing again, the scale is back.
  animator->scalePositions = true;
  animator->Play("stand");
  EXPECT_NEAR(hips->localPosition.y, standing, 0.01f);
  engine::GameObject::DestroyImmediate(model);
  bundle->Unload(true);
}

}  // namespace
}  // namespace content::humanoid_pose_test
