// Pack a recipe with every asset type, load the bundle through the engine's
// reader and compare each asset with what its source gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/assets/animator_controller.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/shader.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/manifest.h"
#include "engine/core/test_support.h"
#include "gltf/gltf_importer.h"
#include "gltf_json.h"
#include "tool/packer.h"
#include "tool/recipe.h"

namespace content {
namespace {

using nlohmann::json;
using tools_test::ExternalPath;

const std::string kRobot = ExternalPath("gltf/skin-morph/RobotExpressive.glb");
const std::string kCesium = ExternalPath("gltf/skin/CesiumMan.glb");
const std::string kStress = ExternalPath("gltf/morph/MorphStressTest/glTF/MorphStressTest.gltf");
const std::string kSwatches = ExternalPath("gltf/morph/MorphStressTest/glTF/ColorSwatches.png");
const std::string kFace = ExternalPath("face/facecap.glb");

class PackRoundTrip : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("tavo-pack-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    Write("skin.vert", "in vec3 a_position;\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n");
    Write("skin.frag", "precision mediump float;\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n");
    Write("config.json", "{\"avatar\": \"robot\", \"scale\": 1.5}\n");
  }
  void TearDown() override {
    for (engine::AssetBundle* b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
    std::filesystem::remove_all(dir_);
    EngineTest::TearDown();
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

  json FullRecipe() const {
    return json::parse(R"({
      "bundle": "roundtrip",
      "dependencies": ["shaders"],
      "assets": [
        {"type": "template", "name": "Robot", "source": ")" +
                       kRobot + R"(", "shader": "Tavo/Lit",
         "components": [{"node": "Robot", "type": "Animator",
                         "assets": {"controller": [{"type": "controller", "name": "RobotController"}]},
                         "numbers": {"speed": 1.25}}]},
        {"type": "scene", "name": "MorphScene", "source": ")" +
                       kStress + R"("},
        {"type": "mesh", "name": "Cesium", "source": ")" +
                       kCesium + R"("},
        {"type": "material", "name": "Skin", "shader": "Tavo/Skin", "source": ")" +
                       kCesium + R"(", "material": 0,
         "floats": {"_Smoothness": 0.25}, "colors": {"_BaseColor": [1, 0.5, 0.25, 1]},
         "keywords": {"_NORMALMAP": false, "_SSS": true}},
        {"type": "texture", "name": "Swatches", "source": ")" +
                       kSwatches + R"(",
         "wrap": "clamp", "filter": "point", "mipmaps": false},
        {"type": "clip", "name": "Dance", "source": ")" +
                       kRobot + R"(", "animation": "Dance"},
        {"type": "clip", "name": "Wave", "source": ")" +
                       kRobot + R"(", "animation": "Wave", "loop": false},
        {"type": "shader", "name": "Tavo/Skin", "vertex": "skin.vert", "fragment": "skin.frag", "lod": 300},
        {"type": "text", "name": "config", "source": "config.json"},
        {"type": "controller", "name": "RobotController", "default": "Dance",
         "states": [{"name": "Dance", "clip": "Dance"}, {"name": "Wave", "clip": "Wave", "speed": 0.5}]},
        {"type": "override", "name": "RobotWave", "base": "RobotController", "clips": {"Dance": "Wave"}}
      ]})");
  }

  std::vector<uint8_t> Pack(const json& recipe, std::vector<std::string>* notes = nullptr) {
    const auto r = ParseRecipe(recipe.dump(), dir_.string());
    EXPECT_TRUE(r) << r.Error();
    if (!r) return {};
    const auto bytes = PackRecipe(
        *r,
        [&](const std::string& line) {
          if (notes) notes->push_back(line);
        });
    EXPECT_TRUE(bytes) << bytes.Error();
    return bytes ? *bytes : std::vector<uint8_t>{};
  }

  std::filesystem::path dir_;
  // References to shaders of other bundles are warned about on load.
  engine::test::LogCapture log_;
};

TEST_F(PackRoundTrip, EveryAssetTypeSurvivesPackAndLoad) {
  const auto bundle = engine::AssetBundle::LoadFromMemory(Pack(FullRecipe()));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->BundleName(), "roundtrip");
  for (const auto& e : bundle->Entries()) EXPECT_TRUE(bundle->LoadAsset(e.name, e.type)) << e.name;

  auto readRobot = gltf::GltfImport::ReadFile(kRobot);
  auto readCesium = gltf::GltfImport::ReadFile(kCesium);
  ASSERT_TRUE(readRobot && readCesium) << readRobot.Error() << readCesium.Error();
  const auto robot = std::move(*readRobot);
  const auto cesium = std::move(*readCesium);

  // Meshes: the importer's data, unchanged.
  const auto mesh = bundle->LoadAsset<engine::Mesh>("Cesium");
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(mesh->SameData(*cesium->meshes().front().built.mesh, engine::kBlendShapeDeltaError));

  // The template brought its meshes: every mesh reference resolves, each to
  // the importer's data; the recipe's Animator sits on the root.
  const auto tmpl = bundle->LoadAsset<engine::Template>("Robot");
  ASSERT_TRUE(tmpl);
  ASSERT_EQ(tmpl->roots.size(), 1u);
  EXPECT_EQ(tmpl->roots[0].name, "Robot");
  size_t renderers = 0;
  std::vector<const engine::TemplateNode*> stack = {&tmpl->roots[0]};
  size_t nodes = 0;
  while (!stack.empty()) {
    const engine::TemplateNode* n = stack.back();
    stack.pop_back();
    ++nodes;
    for (const auto& c : n->children) stack.push_back(&c);
    for (const auto& c : n->components) {
      if (const auto* materials = c.Assets("materials")) {
        for (const auto& ref : *materials) EXPECT_TRUE(AssetCast<engine::Material>(ref.asset)) << ref.name;
      }
      if (c.type != "SkinnedMeshRenderer" && c.type != "MeshFilter") continue;
      ++renderers;
      const auto m = c.FirstAsset<engine::Mesh>("mesh");
      ASSERT_TRUE(m) << n->name;
      ASSERT_NE(robot->FindMesh(m->Name()), nullptr) << m->Name();
      EXPECT_TRUE(m->SameData(*robot->FindMesh(m->Name())->built.mesh, engine::kBlendShapeDeltaError)) << m->Name();
    }
  }
  EXPECT_EQ(nodes, robot->graph().nodes().size() + 1);
  EXPECT_EQ(renderers, std::count_if(robot->model().nodes.begin(), robot->model().nodes.end(),
                                     [](const auto& n) { return n.mesh >= 0; }));
  const engine::TemplateNode& root = tmpl->roots[0];
  ASSERT_EQ(root.components.size(), 1u);
  EXPECT_EQ(root.components[0].type, "Animator");
  EXPECT_EQ(root.components[0].Number("speed", 0), 1.25);
  EXPECT_EQ(root.components[0].FirstAsset<engine::AnimatorController>("controller"),
            bundle->LoadAsset<engine::AnimatorController>("RobotController"));

  const auto scene = AssetCast<engine::Template>(bundle->LoadAsset("MorphScene", engine::AssetType::SceneTemplate));
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->Type(), engine::AssetType::SceneTemplate);

  // The material: glTF values, the recipe's overrides, its texture brought
  // along, its shader found in the same bundle.
  const auto skin = bundle->LoadAsset<engine::Material>("Skin");
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->GetFloat("_Smoothness"), 0.25f);
  EXPECT_TRUE(skin->HasFloat("_Metallic"));
  EXPECT_EQ(skin->GetColor("_BaseColor"), engine::Vec4(1.0f, 0.5f, 0.25f, 1.0f));
  EXPECT_TRUE(skin->IsKeywordEnabled("_SSS"));
  EXPECT_FALSE(skin->IsKeywordEnabled("_NORMALMAP"));
  ASSERT_TRUE(skin->shader());
  EXPECT_TRUE(skin->shader()->HasSource());
  EXPECT_EQ(skin->shader()->maximumLOD, 300);
  ASSERT_TRUE(skin->mainTexture());
  EXPECT_GT(skin->mainTexture()->width(), 0);

  const auto swatches = bundle->LoadAsset<engine::Texture2D>("Swatches");
  ASSERT_TRUE(swatches);
  engine::Texture2D expected("Swatches");
  ASSERT_TRUE(expected.LoadImage(tools_test::ReadBytes(kSwatches)));
  expected.wrapMode = engine::TextureWrapMode::Clamp;
  expected.filterMode = engine::FilterMode::Point;
  expected.mipmaps = false;
  EXPECT_TRUE(swatches->SameData(expected));

  std::vector<std::string> warnings;
  const auto builtDance = robot->Clip(robot->FindAnimation("Dance"), -1, warnings);
  ASSERT_TRUE(builtDance) << builtDance.Error();
  const auto& dance = *builtDance;
  const auto packedDance = bundle->LoadAsset<engine::AnimationClip>("Dance");
  ASSERT_TRUE(packedDance);
  EXPECT_EQ(packedDance->curves, dance->curves);
  // The robot's head meshes' expressions move with the dance.
  EXPECT_FALSE(dance->blendShapeCurves.empty());
  EXPECT_EQ(packedDance->blendShapeCurves, dance->blendShapeCurves);
  EXPECT_EQ(packedDance->length, dance->length);
  EXPECT_TRUE(packedDance->loop);
  EXPECT_FALSE(bundle->LoadAsset<engine::AnimationClip>("Wave")->loop);

  const auto text = bundle->LoadAsset<engine::TextAsset>("config");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "{\"avatar\": \"robot\", \"scale\": 1.5}\n");

  const auto controller = bundle->LoadAsset<engine::AnimatorController>("RobotController");
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->DefaultState(), "Dance");
  EXPECT_EQ(controller->ClipForState("Dance"), packedDance);
  EXPECT_EQ(controller->StateSpeed("Wave"), 0.5f);
  const auto wave = bundle->LoadAsset<engine::AnimatorOverrideController>("RobotWave");
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->runtimeAnimatorController(), controller);
  EXPECT_EQ(wave->ClipForState("Dance"), bundle->LoadAsset<engine::AnimationClip>("Wave"));

  const auto deps = bundle->LoadAsset<engine::Manifest>(kDependenciesEntry);
  ASSERT_TRUE(deps);
  EXPECT_EQ(deps->GetDirectDependencies("roundtrip.ab"), std::vector<std::string>{"shaders.ab"});
}

TEST_F(PackRoundTrip, SameSourcesGiveTheSameBytesInAnyOrder) {
  const json recipe = FullRecipe();
  json reversed = recipe;
  std::reverse(reversed["assets"].begin(), reversed["assets"].end());
  const std::vector<uint8_t> first = Pack(recipe);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Pack(recipe), first);
  EXPECT_EQ(Pack(reversed), first);
}

TEST_F(PackRoundTrip, UndecodableTexturesAreReportedAndTheRestIsPacked) {
  json recipe = json::parse(R"({"bundle": "face", "assets": [{"type": "template", "name": "Face", "source": ")" +
                            kFace + R"("}]})");
  std::vector<std::string> notes;
  const auto bundle = engine::AssetBundle::LoadFromMemory(Pack(recipe, &notes));
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& n) {
    return n.find("KTX2 / Basis Universal images cannot be decoded") != std::string::npos;
  }));
  EXPECT_TRUE(bundle->LoadAsset<engine::Template>("Face"));
  const auto head = bundle->LoadAsset<engine::Mesh>("mesh2");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->BlendShapeCount(), 52);
  const auto material = bundle->LoadAsset<engine::Material>("lambert5");
  ASSERT_TRUE(material);
  EXPECT_FALSE(material->HasTexture("_BaseMap"));
}

}  // namespace
}  // namespace content
