// A skinned figure posed by its imported clip must give the joint matrices
// that the glTF data gives directly: world(joint) * inverseBind, sampled here
// from the file's own nodes, samplers and matrices, then mirrored into the
// engine's space (S M S, S = diag(-1, 1, 1, 1)).
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/assets/instantiate.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/test_support.h"
#include "engine/game_object.h"
#include "gltf/template_builder.h"
#include "gltf_json.h"
#include "tool/packer.h"
#include "tool/recipe.h"

namespace content::gltf {
namespace {

using content::PackRecipe;
using content::ParseRecipe;

using nlohmann::json;
using tools_test::ExternalPath;
using tools_test::GltfJson;

struct Trs {
  glm::vec3 t{0.0f};
  glm::quat r{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 s{1.0f};
  bool hasMatrix = false;
  glm::mat4 matrix{1.0f};
  glm::mat4 Matrix() const {
    if (hasMatrix) return matrix;
    return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
  }
};

// Linear (slerp for rotations) sampling of one channel at time `time`.
void Sample(const GltfJson& g, const json& sampler, const std::string& path, float time, Trs& out) {
  const std::vector<float> times = g.Floats(sampler["input"].get<int>(), 1);
  const int comps = path == "rotation" ? 4 : 3;
  const std::vector<float> values = g.Floats(sampler["output"].get<int>(), comps);
  size_t i = 0;
  while (i + 1 < times.size() && times[i + 1] <= time) ++i;
  const size_t j = std::min(i + 1, times.size() - 1);
  const float u = (j == i || time <= times[i]) ? 0.0f : std::min(1.0f, (time - times[i]) / (times[j] - times[i]));
  const float* a = &values[i * comps];
  const float* b = &values[j * comps];
  if (path == "rotation") {
    out.r = glm::slerp(glm::quat(a[3], a[0], a[1], a[2]), glm::quat(b[3], b[0], b[1], b[2]), u);
  } else {
    const glm::vec3 v = glm::mix(glm::make_vec3(a), glm::make_vec3(b), u);
    (path == "translation" ? out.t : out.s) = v;
  }
  out.hasMatrix = false;
}

// World matrices of every node at `time` of animation `animation`, in glTF space.
std::vector<glm::mat4> GltfWorld(const GltfJson& g, int animation, float time) {
  const json& nodes = g.doc["nodes"];
  std::vector<Trs> local(nodes.size());
  std::vector<int> parent(nodes.size(), -1);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const json& n = nodes[i];
    if (n.contains("matrix")) {
      local[i].hasMatrix = true;
      for (int k = 0; k < 16; ++k) glm::value_ptr(local[i].matrix)[k] = n["matrix"][k].get<float>();
    }
    if (n.contains("translation"))
      local[i].t = glm::vec3(n["translation"][0], n["translation"][1], n["translation"][2]);
    if (n.contains("rotation")) {
      local[i].r = glm::quat(n["rotation"][3], n["rotation"][0], n["rotation"][1], n["rotation"][2]);
    }
    if (n.contains("scale")) local[i].s = glm::vec3(n["scale"][0], n["scale"][1], n["scale"][2]);
    for (const json& c : n.value("children", json::array())) parent[c.get<size_t>()] = static_cast<int>(i);
  }
  const json& anim = g.doc["animations"][static_cast<size_t>(animation)];
  for (const json& ch : anim["channels"]) {
    const std::string path = ch["target"]["path"];
    if (path == "weights") continue;
    Sample(g, anim["samplers"][ch["sampler"].get<size_t>()], path, time, local[ch["target"]["node"].get<size_t>()]);
  }
  std::vector<glm::mat4> world(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    glm::mat4 m = local[i].Matrix();
    for (int p = parent[i]; p != -1; p = parent[static_cast<size_t>(p)]) m = local[static_cast<size_t>(p)].Matrix() * m;
    world[i] = m;
  }
  return world;
}

glm::mat4 Mirror(const glm::mat4& m) {
  const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f));
  return s * m * s;
}

struct PoseCase {
  const char* file;
  int animation;
  float time;
};

class SkinnedPose : public engine::test::EngineTest, public ::testing::WithParamInterface<PoseCase> {};

// The largest difference between the renderer's joint matrices (bone world
// matrix times bind pose) and the expected ones.
float WorstJointError(const engine::SkinnedMeshRenderer& renderer, const std::vector<engine::Mat4>& bindposes,
                      const std::vector<glm::mat4>& expected) {
  EXPECT_EQ(renderer.bones.size(), expected.size());
  EXPECT_EQ(bindposes.size(), expected.size());
  float worst = 0.0f;
  for (size_t j = 0; j < expected.size() && j < renderer.bones.size() && j < bindposes.size(); ++j) {
    if (!renderer.bones[j]) return INFINITY;
    const glm::mat4 actual = renderer.bones[j]->LocalToWorldMatrix() * bindposes[j];
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) worst = std::max(worst, std::abs(actual[col][row] - expected[j][col][row]));
    }
  }
  return worst;
}

TEST_P(SkinnedPose, ClipPoseGivesTheGltfJointMatrices) {
  const PoseCase c = GetParam();
  const std::string path = ExternalPath(c.file);
  const GltfJson g(path);

  // Expected: from the file alone.
  int skin = -1;
  for (const json& n : g.doc["nodes"]) {
    if (n.contains("skin")) skin = n["skin"].get<int>();
  }
  ASSERT_GE(skin, 0);
  const json& s = g.doc["skins"][static_cast<size_t>(skin)];
  const std::vector<float> ibm = g.Floats(s["inverseBindMatrices"].get<int>(), 16);
  const std::vector<glm::mat4> world = GltfWorld(g, c.animation, c.time);
  std::vector<glm::mat4> expected;
  for (size_t j = 0; j < s["joints"].size(); ++j) {
    expected.push_back(Mirror(world[s["joints"][j].get<size_t>()] * glm::make_mat4(&ibm[j * 16])));
  }

  // Straight from the importer.
  auto readImp = GltfImport::ReadFile(path);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  TemplateRequest request;
  request.name = "Figure";
  request.scene = imp->graph().DefaultScene();
  request.meshName = [](const ImportedMesh& m) { return m.name; };
  request.materialName = [](int) { return std::string("Material"); };
  BuiltTemplate built;
  const engine::Status made = BuildTemplate(*imp, request, built);
  ASSERT_TRUE(made) << made.Error();
  std::vector<std::string> warnings;
  const auto builtClip = imp->Clip(c.animation, -1, warnings);
  ASSERT_TRUE(builtClip) << builtClip.Error();
  const auto& clip = *builtClip;
  const ImportedMesh* mesh = nullptr;
  for (const ImportedMesh& m : imp->meshes()) {
    if (m.skin == skin) mesh = &m;
  }
  ASSERT_NE(mesh, nullptr);
  engine::GameObject* figure = engine::Instantiate(*built.asset);
  ASSERT_NE(figure, nullptr);
  clip->SampleAnimation(*figure->transform(), c.time);
  const auto* renderer = figure->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
  ASSERT_NE(renderer, nullptr);
  EXPECT_LT(WorstJointError(*renderer, mesh->built.mesh->bindposes, expected), 1e-3f);

  // Packed, loaded back through the engine's reader and instantiated there.
  const auto recipe = ParseRecipe(R"({"bundle": "figure", "assets": [
      {"type": "template", "name": "Figure", "source": ")" +
                                      path + R"("},
      {"type": "clip", "name": "Clip", "source": ")" +
                                      path + R"(", "animation": )" + std::to_string(c.animation) + "}]}",
                                  ".");
  ASSERT_TRUE(recipe) << recipe.Error();
  const auto bytes = PackRecipe(*recipe, {});
  ASSERT_TRUE(bytes) << bytes.Error();
  engine::test::LogCapture quiet;  // the materials' shader lives in no open bundle
  const auto bundle = engine::AssetBundle::LoadFromMemory(*bytes);
  ASSERT_TRUE(bundle);
  const auto packedTemplate = bundle->LoadAsset<engine::Template>("Figure");
  const auto packedClip = bundle->LoadAsset<engine::AnimationClip>("Clip");
  ASSERT_TRUE(packedTemplate && packedClip);
  engine::GameObject* loaded = engine::Instantiate(*packedTemplate);
  ASSERT_NE(loaded, nullptr);
  packedClip->SampleAnimation(*loaded->transform(), c.time);
  const auto* loadedRenderer = loaded->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
  ASSERT_NE(loadedRenderer, nullptr);
  ASSERT_TRUE(loadedRenderer->sharedMesh());
  EXPECT_LT(WorstJointError(*loadedRenderer, loadedRenderer->sharedMesh()->bindposes, expected), 1e-3f);
  bundle->Unload(true);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, SkinnedPose,
    ::testing::Values(PoseCase{"gltf/skin/CesiumMan.glb", 0, 0.73f}, PoseCase{"gltf/skin/RiggedFigure.glb", 0, 0.41f},
                      PoseCase{"gltf/skin/RiggedSimple.glb", 0, 1.3f}, PoseCase{"gltf/skin/Fox.glb", 1, 0.37f}),
    [](const ::testing::TestParamInfo<PoseCase>& info) { return tools_test::TestName(info.param.file); });

}  // namespace
}  // namespace content::gltf
