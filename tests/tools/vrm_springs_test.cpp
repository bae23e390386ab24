// A VRM model's spring bones named for the avatar's dynamics at import.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/instantiate.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/test_support.h"
#include "engine/dynamics/spring_bone.h"
#include "engine/game_object.h"
#include "gltf/gltf_importer.h"
#include "gltf/vrm_springs.h"
#include "gltf_json.h"
#include "tool/packer.h"
#include "tool/recipe.h"

// A namespace of its own: the test files are compiled together.
namespace content::vrm_springs_test {
namespace {

TEST(VrmSprings, TheChainsOfAVrm0ModelBecomeSpringJointsAndWhatIsLeftOutIsSaid) {
  gltf::ImportOptions options;
  options.humanoidNames = true;
  auto readImp = gltf::GltfImport::ReadFile(tools_test::ExternalPath("vrm/Godette/Godette_vrm_v4.vrm"), {}, options);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  // Three bone groups: their roots and every node below them (16 nodes),
  // none of them a humanoid bone.
  const gltf::SpringImport& springs = imp->springs();
  EXPECT_EQ(springs.chains, 3);
  ASSERT_EQ(springs.colliders.size(), 4u);
  ASSERT_EQ(springs.joints.size(), 16u);
  for (const int node : springs.joints) {
    const std::string& name = imp->graph().nodes()[static_cast<size_t>(node)].name;
    EXPECT_EQ(name.rfind(gltf::kSpringJointPrefix, 0), 0u) << name;
  }
  EXPECT_GE(imp->graph().FindNode("spring_HairBall_Center"), 0);
  int said = 0;
  for (const std::string& w : imp->warnings()) {
    if (w.find("extensions left out") != std::string::npos) {
      EXPECT_EQ(w.find("secondaryAnimation"), std::string::npos) << w;
    }
    if (w.find("spring bones: 16 joints of 3 chains") != std::string::npos &&
        w.find("and 4 colliders") != std::string::npos && w.find("left out: chain centres") != std::string::npos) {
      ++said;
    }
  }
  EXPECT_EQ(said, 1);
  // The front hair's group: stiffiness 2.5, dragForce 0.4, hitRadius 0.02,
  // the head's two spheres; the head's second sphere 1.31 m above it and
  // 0.07 m in front (the exporter's z, the model turned to face +Z).
  const int front = imp->graph().FindNode("spring_FrontHair_L");
  ASSERT_GE(front, 0);
  const gltf::SpringChainSettings& chain = springs.settings.at(front);
  EXPECT_FLOAT_EQ(chain.stiffness, 2.5f);
  EXPECT_FLOAT_EQ(chain.damping, 0.4f);
  EXPECT_FLOAT_EQ(chain.hitRadius, 0.02f);
  EXPECT_EQ(chain.gravity, engine::Vec3(0.0f));
  ASSERT_EQ(chain.colliders.size(), 2u);
  const gltf::SpringCollider& big = springs.colliders[static_cast<size_t>(chain.colliders[1])];
  EXPECT_EQ(imp->graph().nodes()[static_cast<size_t>(big.node)].name, "Head");
  EXPECT_NEAR(big.radius, 1.0f, 1e-5f);
  EXPECT_LT(glm::distance(big.offset, engine::Vec3(0.0f, 1.31f, 0.07f)), 2e-3f) << big.offset.x << " " << big.offset.z;

  // Without the humanoid (a part or a scene) nothing is renamed.
  auto readPlain = gltf::GltfImport::ReadFile(tools_test::ExternalPath("vrm/Godette/Godette_vrm_v4.vrm"));
  ASSERT_TRUE(readPlain) << readPlain.Error();
  const auto plain = std::move(*readPlain);
  EXPECT_EQ(plain->graph().FindNode("spring_HairBall_Center"), -1);
}

// A VRM 0.x skeleton without meshes: hips, head, and two one-bone strands
// under the head, a stiff one that keeps out of a sphere on the head and a
// soft one; the exporter's space, facing +Z.
constexpr const char* kTwoChains = R"({"asset": {"version": "2.0"}, "extensionsUsed": ["VRM"],
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Armature", "children": [1]},
            {"name": "pelvis", "translation": [0, 1, 0], "children": [2]},
            {"name": "skull", "translation": [0, 0.5, 0], "children": [3, 5]},
            {"name": "stiff", "translation": [0.05, 0.1, 0], "children": [4]},
            {"name": "stiff_end", "translation": [0, -0.1, 0]},
            {"name": "soft", "translation": [-0.05, 0.1, 0], "children": [6]},
            {"name": "soft_end", "translation": [0, -0.1, 0]}],
  "extensions": {"VRM": {"humanoid": {"humanBones": [{"bone": "hips", "node": 1}, {"bone": "head", "node": 2}]},
    "secondaryAnimation": {
      "boneGroups": [
        {"bones": [3], "stiffiness": 4, "dragForce": 0.2, "gravityPower": 0.5, "gravityDir": {"x": 1, "y": 0, "z": 1},
         "hitRadius": 0.01, "colliderGroups": [0]},
        {"bones": [5], "stiffiness": 0.5, "dragForce": 0.2, "gravityPower": 0, "gravityDir": {"x": 0, "y": -1, "z": 0},
         "hitRadius": 0.02, "colliderGroups": []}],
      "colliderGroups": [{"node": 2,
        "colliders": [{"offset": {"x": 0.01, "y": 0.05, "z": 0.02}, "radius": 0.08}]}]}}}})";

TEST(VrmSprings, AChainsOwnSettingsAndCollidersArriveInTheSimulationOfThePackedBase) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavo_vrm_springs_test";
  std::filesystem::create_directories(dir);
  const std::string source = (dir / "two_chains.gltf").string();
  std::ofstream(source) << kTwoChains;
  const auto recipe = ParseRecipe(
      R"({"bundle": "chains", "assets": [{"type": "template", "name": "chains_base", "kind": "base", "source": ")" +
          source + R"("}]})",
      ".");
  ASSERT_TRUE(recipe) << recipe.Error();
  const auto bytes = PackRecipe(*recipe, {});
  ASSERT_TRUE(bytes) << bytes.Error();
  const auto bundle = engine::AssetBundle::LoadFromMemory(*bytes);
  ASSERT_TRUE(bundle);
  const auto prefab = bundle->LoadAsset<engine::Template>("chains_base");
  ASSERT_TRUE(prefab);
  engine::GameObject* model = engine::Instantiate(*prefab);
  ASSERT_NE(model, nullptr);

  engine::dynamics::SpringBoneSettings defaults;
  defaults.bonePrefix = gltf::kSpringJointPrefix;
  engine::dynamics::SpringBoneSystem springs;
  springs.Build(*model->transform(), {model->transform()}, defaults);
  ASSERT_EQ(springs.Joints().size(), 4u);
  ASSERT_EQ(springs.Chains().size(), 2u);
  const engine::dynamics::SpringChainSettings* stiff = nullptr;
  const engine::dynamics::SpringChainSettings* soft = nullptr;
  for (const auto& c : springs.Chains()) (c.stiffness > 1.0f ? stiff : soft) = &c;
  ASSERT_TRUE(stiff && soft);
  EXPECT_FLOAT_EQ(stiff->stiffness, 4.0f);
  EXPECT_FLOAT_EQ(stiff->damping, 0.2f);
  EXPECT_FLOAT_EQ(stiff->hitRadius, 0.01f);
  // gravityDir * gravityPower as exported: the module's space and the
  // exporter's agree once the model faces +Z.
  EXPECT_LT(glm::distance(stiff->gravity, engine::Vec3(0.5f, 0.0f, 0.5f)), 1e-5f);
  EXPECT_FLOAT_EQ(soft->stiffness, 0.5f);
  EXPECT_TRUE(soft->colliders.empty());
  ASSERT_EQ(stiff->colliders.size(), 1u);
  const auto& sphere = springs.Colliders()[static_cast<size_t>(stiff->colliders[0])];
  EXPECT_EQ(sphere.node.Get()->gameObject()->Name(), "Head");
  EXPECT_FLOAT_EQ(sphere.radius, 0.08f);
  EXPECT_LT(glm::distance(sphere.offset, engine::Vec3(0.01f, 0.05f, 0.02f)), 1e-5f);

  // Swung by a head turn, the stiff strand stops swinging first.
  engine::Transform* head = sphere.node.Get();
  const auto joint = [&](const char* name) {
    for (const engine::dynamics::SpringJoint& j : springs.Joints()) {
      if (j.bone.Get()->gameObject()->Name() == name) return j.bone.Get();
    }
    return static_cast<engine::Transform*>(nullptr);
  };
  engine::Transform* strands[2] = {joint("spring_stiff"), joint("spring_soft")};
  ASSERT_TRUE(strands[0] && strands[1]);
  head->localRotation = glm::angleAxis(glm::radians(50.0f), engine::Vec3(0.0f, 0.0f, 1.0f));
  engine::Quat last[2] = {strands[0]->localRotation, strands[1]->localRotation};
  int lastMoved[2] = {0, 0};
  for (int frame = 1; frame <= 240; ++frame) {
    springs.Advance(1.0f / 30.0f);
    for (int i = 0; i < 2; ++i) {
      if (glm::angle(strands[i]->localRotation * glm::inverse(last[i])) > 2e-3f) lastMoved[i] = frame;
      last[i] = strands[i]->localRotation;
    }
  }
  EXPECT_GT(lastMoved[0], 0);
  EXPECT_LT(lastMoved[0] * 2, lastMoved[1]) << "stiff " << lastMoved[0] << " soft " << lastMoved[1];
  engine::GameObject::Destroy(model);
  bundle->Unload(true);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace content::vrm_springs_test
