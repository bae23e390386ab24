// Fitting outside models to the module's conventions: ARKit shape names,
// scale and turn baked at import, the avatar-piece checks, and the avatar command.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/assets/template.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/test_support.h"
#include "gltf/face_names.h"
#include "gltf/gltf_importer.h"
#include "gltf/model_measure.h"
#include "gltf/texture_transform.h"
#include "gltf_json.h"
#include "tool/avatar_checks.h"
#include "tool/import_settings.h"
#include "tool/packer.h"
#include "tool/recipe.h"

// A namespace of its own: the test files are compiled together.
namespace content::fit_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tools_test::ExternalPath;

const std::string kCesium = ExternalPath("gltf/skin/CesiumMan.glb");
const std::string kFox = ExternalPath("gltf/skin/Fox.glb");
const std::string kFace = ExternalPath("face/facecap.glb");
const std::string kGodette = ExternalPath("vrm/Godette/Godette_vrm_v4.vrm");

TEST(FaceNames, EveryCommonSpellingFindsTheModulesName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"eyeBlinkLeft", "eyeBlink_L"},         {"eyeBlink_L", "eyeBlink_L"},
      {"EyeBlinkLeft", "eyeBlink_L"},         {"head.eyeBlinkLeft", "eyeBlink_L"},
      {"blendShape1.mouthFrown_R", "mouthFrown_R"}, {"Face|MouthSmileRight", "mouthSmile_R"},
      {"Head_jawOpen", "jawOpen"},            {"mesh:eyeLookInRight", "eyeLookIn_R"},
      {"mouthLeft", "mouthLeft"},             {"MouthLeft", "mouthLeft"},
      {"jawRight", "jawRight"},               {"browInnerUp", "browInnerUp"},
  };
  for (const auto& [shape, expression] : cases) {
    EXPECT_EQ(gltf::ArkitExpression(shape).value_or("(none)"), expression) << shape;
    EXPECT_EQ(gltf::FaceShapeName(shape).value_or("(none)"), "blendShape1." + expression) << shape;
  }
  // Apple's spelling of all 51 ("eyeBlinkLeft" for "eyeBlink_L").
  for (const std::string_view e : gltf::FaceExpressionNames()) {
    std::string apple(e);
    if (apple.ends_with("_L")) apple = apple.substr(0, apple.size() - 2) + "Left";
    if (apple.ends_with("_R")) apple = apple.substr(0, apple.size() - 2) + "Right";
    EXPECT_EQ(gltf::ArkitExpression(apple).value_or("(none)"), std::string(e)) << apple;
  }
  // The tongue is ARKit's but not driven: it keeps its name; others are not ARKit's.
  EXPECT_EQ(gltf::ArkitExpression("TongueOut").value_or("(none)"), "tongueOut");
  for (const char* other : {"tongueOut", "blink_left", "Key 1", "Angry", "", "L", "_L", "eyeBlink"}) {
    EXPECT_FALSE(gltf::FaceShapeName(other).has_value()) << other;
  }
  // A name of a megabyte of prefixes is none (and costs no time).
  EXPECT_FALSE(gltf::ArkitExpression(std::string(1 << 20, '_') + "eyeBlinkLeft").has_value());
}

TEST(FaceNames, AnArkitHeadImportsUnderTheFaceDrivingNamesInMeshAndClip) {
  gltf::ImportOptions options;
  options.faceNames = true;
  auto readImp = gltf::GltfImport::ReadFile(kFace, {}, options);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  const gltf::ImportedMesh* head = imp->FindMesh("mesh2");
  ASSERT_TRUE(head && head->built.mesh);
  for (const std::string_view e : gltf::FaceExpressionNames()) {
    EXPECT_GE(head->built.mesh->GetBlendShapeIndex("blendShape1." + std::string(e)), 0) << e;
  }
  EXPECT_GE(head->built.mesh->GetBlendShapeIndex("tongueOut"), 0);
  EXPECT_EQ(head->built.mesh->BlendShapeCount(), 52);
  std::vector<std::string> warnings;
  const auto builtClip = imp->Clip(imp->FindAnimation("Key|Take 001|BaseLayer"), -1, warnings);
  ASSERT_TRUE(builtClip) << builtClip.Error();
  const auto& clip = *builtClip;
  ASSERT_EQ(clip->blendShapeCurves.size(), 52u);
  for (const auto& c : clip->blendShapeCurves) {
    EXPECT_TRUE(c.blendShape == "tongueOut" || c.blendShape.starts_with("blendShape1.")) << c.blendShape;
  }
}

engine::Vec3 NodeWorld(const gltf::GltfImport& imp, int node) { return engine::Vec3(imp.graph().WorldMatrix(node)[3]); }

TEST(ModelFit, ScaleAndTurnMoveEveryNodeMeshAndKeyAsOneTransform) {
  auto readPlain = gltf::GltfImport::ReadFile(kCesium);
  ASSERT_TRUE(readPlain) << readPlain.Error();
  const auto plain = std::move(*readPlain);
  const engine::Result<gltf::ImportOptions> read =
      ReadImportOptions(json{{"scale", 0.5}, {"rotation", {0, 90, 0}}, {"offset", {1, 0, 0}}}, false);
  ASSERT_TRUE(read) << read.Error();
  const gltf::ImportOptions& options = *read;
  auto readFitted = gltf::GltfImport::ReadFile(kCesium, {}, options);
  ASSERT_TRUE(readFitted) << readFitted.Error();
  const auto fitted = std::move(*readFitted);
  // C maps a plain world point to the fitted one (engine axes: the glTF
  // offset's x is mirrored).
  const auto fit = [&](const engine::Vec3& p) { return 0.5f * (options.rotation * p) + engine::Vec3(-1, 0, 0); };
  for (int n = 0; n < static_cast<int>(plain->graph().nodes().size()); ++n) {
    const engine::Vec3 want = fit(NodeWorld(*plain, n));
    EXPECT_LT(glm::length(NodeWorld(*fitted, n) - want), 1e-4f) << n;
  }
  // The skinned mesh at rest: its box turned a quarter (x and z swap) and halved.
  const std::vector<int> roots = plain->graph().SceneRoots(0);
  const gltf::ModelMeasure a = gltf::MeasureModel(*plain, roots);
  const gltf::ModelMeasure b = gltf::MeasureModel(*fitted, roots);
  ASSERT_TRUE(a.hasGeometry && b.hasGeometry);
  EXPECT_NEAR(b.Size().x, 0.5f * a.Size().z, 1e-3f);
  EXPECT_NEAR(b.Size().y, 0.5f * a.Size().y, 1e-3f);
  EXPECT_NEAR(b.Size().z, 0.5f * a.Size().x, 1e-3f);
  // A clip: non-root translations halved, the root's turned too.
  std::vector<std::string> warnings;
  const auto builtA = plain->Clip(0, -1, warnings);
  const auto builtB = fitted->Clip(0, -1, warnings);
  ASSERT_TRUE(builtA && builtB) << builtA.Error() << builtB.Error();
  const auto& ca = *builtA;
  const auto& cb = *builtB;
  ASSERT_EQ(ca->curves.size(), cb->curves.size());
  int checked = 0;
  for (size_t i = 0; i < ca->curves.size(); ++i) {
    const bool root = ca->curves[i].path.find('/') == std::string::npos;
    for (size_t k = 0; k < ca->curves[i].position.size(); ++k) {
      const engine::Vec3 p = ca->curves[i].position[k].value;
      const engine::Vec3 want = root ? fit(p) : 0.5f * p;
      EXPECT_LT(glm::length(cb->curves[i].position[k].value - want), 1e-4f) << ca->curves[i].path;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(ModelFit, RecipeKeysAreCheckedAndTheAxesTurnTheModel) {
  for (const json& bad : {json{{"scale", -1}}, json{{"scale", "big"}}, json{{"rotation", {0, 90}}},
                          json{{"up", "+Y"}, {"forward", "+Y"}}, json{{"up", "Z"}}, json{{"offset", {0, "a", 0}}},
                          json{{"rotation", {0, 1e300, 0}}}, json{{"offset", {1e40, 0, 0}}}, json{{"scale", 1e40}},
                          json{{"faceNames", 1}}}) {
    const engine::Result<gltf::ImportOptions> read = ReadImportOptions(bad, false);
    EXPECT_FALSE(read) << bad.dump();
    EXPECT_FALSE(read.Error().empty());
  }
  // A Z-up export: its +Z becomes +Y, its -Y (the front, as Blender exports
  // Z-up) becomes +Z.
  const engine::Result<gltf::ImportOptions> zUp = ReadImportOptions(json{{"up", "+Z"}, {"forward", "-Y"}}, false);
  ASSERT_TRUE(zUp) << zUp.Error();
  const engine::Vec3 up = zUp->rotation * engine::Vec3(0, 0, 1);
  const engine::Vec3 front = zUp->rotation * engine::Vec3(0, -1, 0);
  EXPECT_LT(glm::length(up - engine::Vec3(0, 1, 0)), 1e-5f);
  EXPECT_LT(glm::length(front - engine::Vec3(0, 0, 1)), 1e-5f);
  // The defaults change nothing.
  const engine::Result<gltf::ImportOptions> defaults = ReadImportOptions(json::object(), false);
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(defaults->Identity());
  EXPECT_FALSE(defaults->facingGiven);
}

TEST(ModelFit, AVrm0ModelFacesTheModulesWayUnlessTheRecipeSaysOtherwise) {
  auto readTurned = gltf::GltfImport::ReadFile(kGodette);
  ASSERT_TRUE(readTurned) << readTurned.Error();
  const auto turned = std::move(*readTurned);
  EXPECT_EQ(turned->vrmVersion(), "0");
  const gltf::ModelMeasure m = gltf::MeasureModel(*turned, turned->graph().SceneRoots(0));
  ASSERT_TRUE(m.hasFacing);
  EXPECT_GT(m.facing.z, 0.95f);
  // Every extension left out, in one line.
  int lines = 0;
  for (const std::string& w : turned->warnings()) {
    if (w.find("extensions left out") == std::string::npos) continue;
    ++lines;
    for (const char* part : {"VRM (", "humanoid", "blendShapeMaster", "secondaryAnimation", "KHR_materials_unlit"}) {
      EXPECT_NE(w.find(part), std::string::npos) << part;
    }
    // MToon is read with the materials.
    for (const char* part : {"materialProperties", "VRMC_materials_mtoon"}) EXPECT_EQ(w.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(lines, 1);

  const engine::Result<gltf::ImportOptions> asExported = ReadImportOptions(json{{"forward", "+Z"}}, false);
  ASSERT_TRUE(asExported) << asExported.Error();
  auto readKept = gltf::GltfImport::ReadFile(kGodette, {}, *asExported);
  ASSERT_TRUE(readKept) << readKept.Error();
  const auto kept = std::move(*readKept);
  const gltf::ModelMeasure back = gltf::MeasureModel(*kept, kept->graph().SceneRoots(0));
  EXPECT_LT(back.facing.z, -0.95f);
  const KindCheck check = CheckKind("base", back, 1.0f, "godette");
  ASSERT_EQ(check.warnings.size(), 1u);
  EXPECT_NE(check.warnings[0].find("180 degrees away from +Z"), std::string::npos) << check.warnings[0];
  EXPECT_FLOAT_EQ(check.turnDegrees, 180.0f);
}

TEST(ModelFit, VrmPresetsBecomeTheFaceDrivingShapesTheyMean) {
  gltf::ImportOptions options;
  options.faceNames = true;
  auto readImp = gltf::GltfImport::ReadFile(kGodette, {}, options);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  const engine::Mesh& face = *imp->FindMesh("FaceMesh")->built.mesh;
  const auto deltas = [&](const std::string& name) {
    const int i = face.GetBlendShapeIndex(name);
    EXPECT_GE(i, 0) << name;
    return i < 0 ? std::vector<engine::Vec3>{} : face.blendShapes[static_cast<size_t>(i)].frames.front().deltaVertices;
  };
  // Blink_L is morph 3 (blink_left) at 100; A is ah; I is ih, a quarter on
  // each of the four lip shapes; Joy is oh at 50 and look_up at 25, halved
  // over the two smile weights.
  const auto blink = deltas("blendShape1.eyeBlink_L");
  const auto blinkLeft = deltas("blink_left");
  const auto jaw = deltas("blendShape1.jawOpen");
  const auto ah = deltas("ah");
  const auto smile = deltas("blendShape1.mouthSmile_R");
  const auto ih = deltas("ih");
  std::vector<std::vector<engine::Vec3>> lips;
  for (const char* lip : {"mouthUpperUp_L", "mouthUpperUp_R", "mouthLowerDown_L", "mouthLowerDown_R"}) {
    lips.push_back(deltas(std::string("blendShape1.") + lip));
  }
  const auto oh = deltas("oh");
  const auto up = deltas("look_up");
  ASSERT_EQ(blink.size(), face.vertices.size());
  float moved = 0.0f;
  for (size_t v = 0; v < blink.size(); ++v) {
    EXPECT_LT(glm::length(blink[v] - blinkLeft[v]), 1e-6f);
    EXPECT_LT(glm::length(jaw[v] - ah[v]), 1e-6f);
    EXPECT_LT(glm::length(smile[v] - (0.25f * oh[v] + 0.125f * up[v])), 1e-6f);
    for (const auto& lip : lips) EXPECT_LT(glm::length(lip[v] - 0.25f * ih[v]), 1e-6f);
    moved += glm::length(blink[v]);
  }
  EXPECT_GT(moved, 0.0f);
  EXPECT_EQ(face.GetBlendShapeIndex("blendShape1.cheekPuff"), -1);
  bool said = false;
  int leftOut = 0;
  for (const std::string& w : imp->warnings()) {
    said = said ||
           (w.find("blinkLeft -> eyeBlink_L") != std::string::npos &&
            w.find("ih -> mouthUpperUp_L mouthUpperUp_R mouthLowerDown_L mouthLowerDown_R") != std::string::npos);
    leftOut += w == "VRM expressions left out: presets without a face-driving counterpart: angry, sad, relaxed";
  }
  EXPECT_TRUE(said);
  EXPECT_EQ(leftOut, 1);
}

TEST(ModelFit, VrmExpressionsThatChangeMaterialsAreNamedAsLeftOut) {
  // The VRM 1.0 sample's happy and blink move its atlas's texture offset.
  gltf::ImportOptions options;
  options.faceNames = true;
  auto readImp = gltf::GltfImport::ReadFile(
      ExternalPath("vrm/VRMC_vrm_expressions_isBinary_Overrides/VRMC_vrm_expressions_isBinary_Overrides.vrm"), {}, options);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  int said = 0;
  for (const std::string& w : imp->warnings()) {
    said += w.find("VRM expressions left out: expressions that change materials") == 0 &&
            w.find("blink (texture transform), happy (texture transform)") != std::string::npos;
  }
  EXPECT_EQ(said, 1);
}

TEST(ModelFit, APartTooLargeIsToldWhichScaleFixesIt) {
  auto readFox = gltf::GltfImport::ReadFile(kFox);
  ASSERT_TRUE(readFox) << readFox.Error();
  const auto fox = std::move(*readFox);
  const gltf::ModelMeasure m = gltf::MeasureModel(*fox, fox->graph().SceneRoots(0));
  const KindCheck base = CheckKind("base", m, 1.0f, "fox");
  ASSERT_FALSE(base.warnings.empty());
  EXPECT_NE(base.warnings[0].find("set \"scale\": 0.01"), std::string::npos) << base.warnings[0];
  EXPECT_FLOAT_EQ(base.scaleBy, 0.01f);
  gltf::ModelMeasure small = m;
  small.min *= 0.01f;
  small.max *= 0.01f;
  EXPECT_TRUE(CheckKind("base", small, 0.01f, "fox").warnings.empty());
  // Kinds outside the list are not checked.
  EXPECT_TRUE(CheckKind("scene", m, 1.0f, "fox").warnings.empty());
}

TEST(TextureTransform, ABaseMapTransformThatCannotBeBakedIsLeftToTheShaders) {
  // The base map shows one cell, the normal map all of it: no one transform
  // to bake.
  const std::string doc = R"({"asset": {"version": "2.0"}, "extensionsUsed": ["KHR_texture_transform"],
    "images": [{"uri": "data:image/png;base64,iVBORw0KGgo="}], "textures": [{"source": 0}],
    "materials": [{"name": "atlas", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0,
      "extensions": {"KHR_texture_transform": {"scale": [0.125, 0.125], "offset": [0.25, 0.5]}}}},
      "normalTexture": {"index": 0}},
     {"name": "turned", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0,
      "extensions": {"KHR_texture_transform": {"rotation": 0.5}}}}, "normalTexture": {"index": 0}}]})";
  auto readImp = gltf::GltfImport::ReadBytes({reinterpret_cast<const uint8_t*>(doc.data()), doc.size()});
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  const gltf::MaterialDescription& atlas = imp->Material(0);
  EXPECT_TRUE(atlas.keywords.contains("_BASEMAP_ST"));
  EXPECT_EQ(atlas.colors.at("_BaseMap_ST"), engine::Vec4(0.125f, 0.125f, 0.25f, 0.5f));
  int atlasWarnings = 0, rotationWarnings = 0;
  for (const std::string& w : imp->warnings()) {
    atlasWarnings += w.find("'atlas'") != std::string::npos;
    rotationWarnings += w.find("'turned': _BaseMap's texture transform") != std::string::npos &&
                        w.find("which the shaders read, but its rotation is left out") != std::string::npos;
  }
  EXPECT_EQ(atlasWarnings, 0);
  EXPECT_EQ(rotationWarnings, 1);
}

TEST(TextureTransform, OneTransformPerMaterialIsBakedIntoTheUv) {
  // The extension's own example: the lower-left quadrant, turned a quarter.
  gltf::UvTransform t;
  t.offset = {0.0f, 1.0f};
  t.rotation = 1.57079632679f;
  t.scale = {0.5f, 0.5f};
  const std::vector<std::pair<engine::Vec2, engine::Vec2>> corners = {
      {{0, 0}, {0, 1}}, {{1, 0}, {0, 0.5f}}, {{0, 1}, {0.5f, 1}}, {{1, 1}, {0.5f, 0.5f}}};
  for (const auto& [in, out] : corners) EXPECT_LT(glm::length(t.Apply(in) - out), 1e-5f);

  // The VRM 1.0 sample shows one cell of its 8 x 8 atlas: its uv span one
  // eighth, and no material keeps a transform.
  const std::string vrm = ExternalPath("vrm/VRMC_vrm_expressions_isBinary_Overrides/VRMC_vrm_expressions_isBinary_Overrides.vrm");
  auto readImp = gltf::GltfImport::ReadFile(vrm);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  const int window = imp->graph().FindNode("Validation Window");
  ASSERT_GE(window, 0);
  const gltf::ImportedMesh* m = imp->FindMesh(imp->model().nodes[static_cast<size_t>(window)].mesh, -1);
  ASSERT_TRUE(m && m->built.mesh && !m->built.mesh->uv.empty());
  EXPECT_TRUE(gltf::BakedUvTransform(imp->model(), m->built.materials.front()));
  engine::Vec2 lo(1e9f), hi(-1e9f);
  for (const engine::Vec2& uv : m->built.mesh->uv) {
    lo = glm::min(lo, uv);
    hi = glm::max(hi, uv);
  }
  EXPECT_LE(hi.x - lo.x, 0.125f + 1e-4f);
  EXPECT_LE(hi.y - lo.y, 0.125f + 1e-4f);
  for (int i = 0; i < imp->MaterialCount(); ++i) {
    for (const auto& [name, value] : imp->Material(i).colors) EXPECT_FALSE(name.ends_with("_ST")) << name;
  }
}

class AvatarPacking : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = fs::temp_directory_path() / ("tavo-avatar-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (engine::AssetBundle* b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }

  int Tool(const std::vector<std::string>& args, std::string* err = nullptr) const {
    std::string command = "'" TAVO_BUNDLE_EXE "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >/dev/null 2>'" + (dir_ / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    if (err != nullptr) {
      std::ifstream in(dir_ / "stderr");
      err->assign(std::istreambuf_iterator<char>(in), {});
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(AvatarPacking, AHeadRecipeHangsTheHeadFromTheModulesSkeletonWithItsShapesOnHead) {
  const json recipe = {{"bundle", "face"},
                       {"assets", {{{"type", "template"}, {"name", "face"}, {"source", kFace}, {"kind", "head"},
                                    {"scale", 0.1}}}}};
  const auto r = ParseRecipe(recipe.dump(), dir_.string());
  ASSERT_TRUE(r) << r.Error();
  std::vector<std::string> notes;
  const auto bytes = PackRecipe(*r, [&](const std::string& l) { notes.push_back(l); });
  ASSERT_TRUE(bytes) << bytes.Error();
  const auto bundle = engine::AssetBundle::LoadFromMemory(*bytes);
  ASSERT_TRUE(bundle);
  const auto t = bundle->LoadAsset<engine::Template>("face");
  ASSERT_TRUE(t);
  const engine::TemplateNode* headBone = t->FindNode("face/root/Hips/Spine/Spine1/Spine2/Neck/Head");
  ASSERT_NE(headBone, nullptr);
  // The expression mesh's node is "head" now, under the bone.
  const engine::TemplateNode* head = nullptr;
  std::function<void(const engine::TemplateNode&)> find = [&](const engine::TemplateNode& n) {
    if (n.name == "head" && !n.components.empty()) head = &n;
    for (const auto& c : n.children) find(c);
  };
  find(*headBone);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->components.front().type, "SkinnedMeshRenderer");
  bool reported = false;
  for (const std::string& n : notes) reported = reported || n.find("51 of the 51 face-driving") != std::string::npos;
  EXPECT_TRUE(reported);
  // The KTX2 image is named with the way out.
  bool ktx = false;
  for (const std::string& n : notes) ktx = ktx || (n.find("image 0") != std::string::npos &&
                                                   n.find("convert it to PNG or JPEG") != std::string::npos);
  EXPECT_TRUE(ktx);

  for (const json& bad : {json{{"kind", "hat"}}, json{{"kind", 3}}}) {
    json broken = recipe;
    broken["assets"][0].update(bad);
    EXPECT_FALSE(ParseRecipe(broken.dump(), dir_.string())) << bad.dump();
  }
}

TEST_F(AvatarPacking, AVrmBaseGetsTheModulesSkeletonNamesWithTheMissingLinkAdded) {
  const json recipe = {{"bundle", "g"},
                       {"assets", {{{"type", "template"}, {"name", "g"}, {"source", kGodette}, {"kind", "base"}}}}};
  const auto r = ParseRecipe(recipe.dump(), dir_.string());
  ASSERT_TRUE(r) << r.Error();
  const auto bytes = PackRecipe(*r, {});
  ASSERT_TRUE(bytes) << bytes.Error();
  const auto bundle = engine::AssetBundle::LoadFromMemory(*bytes);
  ASSERT_TRUE(bundle);
  const auto t = bundle->LoadAsset<engine::Template>("g");
  ASSERT_TRUE(t);
  // Godette has no upperChest: Spine2 is added between Spine1 and Neck.
  for (const char* path : {"g/root/Hips/Spine/Spine1/Spine2/Neck/Head", "g/root/Hips/LeftUpLeg/LeftLeg/LeftFoot",
                           "g/root/Hips/Spine/Spine1/Spine2/LeftShoulder/LeftArm/LeftForeArm/LeftHand"}) {
    EXPECT_NE(t->FindNode(path), nullptr) << path;
  }
  const engine::TemplateNode* spine2 = t->FindNode("g/root/Hips/Spine/Spine1/Spine2");
  ASSERT_NE(spine2, nullptr);
  EXPECT_EQ(spine2->localPosition, engine::Vec3(0.0f));
  // Every bone path of the skinned meshes names a node of the template.
  int bones = 0;
  std::function<void(const engine::TemplateNode&)> check = [&](const engine::TemplateNode& n) {
    for (const auto& c : n.components) {
      if (const auto* paths = c.Nodes("bones")) {
        for (const std::string& p : *paths) {
          EXPECT_NE(t->FindNode(p), nullptr) << p;
          ++bones;
        }
      }
    }
    for (const auto& child : n.children) check(child);
  };
  for (const auto& root : t->roots) check(root);
  EXPECT_GT(bones, 40);
}

TEST_F(AvatarPacking, TheAvatarCommandWritesTheFolderSetAndRefusesBadOptions) {
  std::string err;
  ASSERT_EQ(Tool({"avatar", kFace, "-o", (dir_ / "face").string(), "--name", "Cap"}, &err), 0) << err;
  for (const char* file : {"base/UAsset/avatarParts.json", "base/UAsset/cap_base", "base/UAsset/skin_sss",
                           "hair/UAsset/avatarParts.json", "face/UAsset/avatarParts.json", "face/UAsset/config.json"}) {
    EXPECT_TRUE(fs::exists(dir_ / "face" / file)) << file;
  }
  std::ifstream parts(dir_ / "face/base/UAsset/avatarParts.json");
  const json p = json::parse(parts);
  EXPECT_EQ(p["szBoneName"], "cap_base");
  EXPECT_EQ(p["szBoneBundleName"], "cap_base");
  EXPECT_NE(err.find("scaled by 0.1"), std::string::npos) << err;
  EXPECT_NE(err.find("left out: face.png"), std::string::npos) << err;
  const auto skin = engine::AssetBundle::LoadFromFile((dir_ / "face/base/UAsset/skin_sss").string(),
                                                      engine::bundle::kPreambleSize);
  ASSERT_TRUE(skin);
  const auto shader = skin->LoadAsset<engine::Shader>("Skin_SSS");
  ASSERT_TRUE(shader);
  EXPECT_TRUE(shader->HasSource());

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"avatar", kFace}, {"avatar", kFace, "-o", "x", "--scale", "big"},
        {"avatar", kFace, "-o", "x", "--rotation", "0,90"}, {"avatar", kFace, "-o", "x", "--scale"}}) {
    EXPECT_EQ(Tool(bad), 2) << ::testing::PrintToString(bad);
  }
  EXPECT_EQ(Tool({"avatar", kFace, "-o", (dir_ / "y").string(), "--up", "+Y", "--forward", "+Y"}), 1);
  EXPECT_EQ(Tool({"avatar", ExternalPath("gltf/morph/MorphStressTest/glTF/TinyGrid.png"), "-o", "z"}), 1);
  EXPECT_FALSE(fs::exists(dir_ / "y"));
}

// A tiny ARKit head as a .gltf: one triangle with the shapes jawOpen and
// eyeBlinkLeft, textured with a PNG beside it.
std::string WriteTexturedHead(const fs::path& dir) {
  fs::copy_file(ExternalPath("gltf/morph/MorphStressTest/glTF/TinyGrid.png"), dir / "skin.png");
  const std::vector<float> floats = {-0.1f, 0, 0, 0.1f, 0, 0, 0, 0.2f, 0.02f,  // positions
                                     0, 0, 0, 0, 0, 0, 0, -0.02f, 0,          // jawOpen
                                     0, 0, 0, 0, 0.01f, 0, 0, 0, 0,           // eyeBlinkLeft
                                     0, 1, 1, 1, 0.5f, 0};                    // uv
  std::string bytes(reinterpret_cast<const char*>(floats.data()), floats.size() * sizeof(float));
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    b64 += kDigits[(v >> 18) & 63];
    b64 += kDigits[(v >> 12) & 63];
    b64 += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    b64 += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  json g = {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"name", "Face"}, {"mesh", 0}}}},
      {"meshes",
       {{{"name", "Face"},
         {"extras", {{"targetNames", {"jawOpen", "eyeBlinkLeft"}}}},
         {"primitives", {{{"attributes", {{"POSITION", 0}, {"TEXCOORD_0", 3}}},
                          {"targets", {{{"POSITION", 1}}, {{"POSITION", 2}}}},
                          {"material", 0}}}}}}},
      {"materials", {{{"name", "skin"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}}},
      {"textures", {{{"source", 0}}}},
      {"images", {{{"uri", "skin.png"}}}},
      {"buffers", {{{"byteLength", bytes.size()}, {"uri", "data:application/octet-stream;base64," + b64}}}},
      {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 108}},
                       {{"buffer", 0}, {"byteOffset", 108}, {"byteLength", 24}}}},
      {"accessors",
       {{{"bufferView", 0}, {"byteOffset", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"},
         {"min", {-0.1, 0, 0}}, {"max", {0.1, 0.2, 0.02}}},
        {{"bufferView", 0}, {"byteOffset", 36}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"},
         {"min", {0, -0.02, 0}}, {"max", {0, 0, 0}}},
        {{"bufferView", 0}, {"byteOffset", 72}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"},
         {"min", {0, 0, 0}}, {"max", {0, 0.01, 0}}},
        {{"bufferView", 1}, {"byteOffset", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}}}},
  };
  const fs::path path = dir / "head.gltf";
  std::ofstream(path) << g.dump();
  return path.string();
}

TEST_F(AvatarPacking, AHeadWithATextureGetsItAsTheFaceTexture) {
  const std::string head = WriteTexturedHead(dir_);
  std::string err;
  ASSERT_EQ(Tool({"avatar", head, "-o", (dir_ / "out").string()}, &err), 0) << err;
  EXPECT_NE(err.find("has 2 of the 51 face-driving expressions; missing:"), std::string::npos) << err;
  EXPECT_NE(err.find("renamed \"head\""), std::string::npos) << err;
  std::ifstream parts(dir_ / "out/face/UAsset/avatarParts.json");
  EXPECT_EQ(json::parse(parts)["szFaceTexture"], "face.png");
  std::ifstream png(dir_ / "out/face/UAsset/face.png", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(png)), {});
  engine::Texture2D decoded("face");
  ASSERT_TRUE(decoded.LoadImage(bytes));
  const auto bundle = engine::AssetBundle::LoadFromFile((dir_ / "out/base/UAsset/head_base").string(),
                                                        engine::bundle::kPreambleSize);
  ASSERT_TRUE(bundle);
  const auto face = bundle->LoadAsset<engine::Material>("face_sss_m");
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->GetTexture("_BaseMap"));
}

}  // namespace
}  // namespace content::fit_test
