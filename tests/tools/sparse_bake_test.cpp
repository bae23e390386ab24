// Face shaping on heads read from bundles (blend shapes stored sparse and in
// 16-bit steps) against the same heads as the importer made them (dense
// floats): the baked vertices agree within a tenth of a millimetre.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "avatar/FaceShapeBake.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/core/test_support.h"
#include "gltf/gltf_importer.h"
#include "gltf_json.h"

namespace content {
namespace {

constexpr float kTenthOfAMillimetre = 1e-4f;

struct Head {
  std::string what;
  std::string glb;
  // The face-shape weights by shape name; empty: every shape at 1.
  std::string config;
  friend void PrintTo(const Head& h, std::ostream* os) { *os << h.what; }
};

std::shared_ptr<engine::Mesh> ThroughABundle(const engine::Mesh& mesh) {
  engine::bundle::BundleWriter writer("head");
  const engine::Status added = writer.Add(mesh, engine::bundle::Compression::Zstd);
  EXPECT_TRUE(added) << added.Error();
  auto bundle = engine::AssetBundle::LoadFromMemory(writer.Finish());
  return bundle ? bundle->LoadAsset<engine::Mesh>(mesh.Name()) : nullptr;
}

std::vector<tavo::BakeEntry> Entries(const engine::Mesh& mesh, const std::string& config) {
  std::vector<tavo::BakeEntry> out;
  if (config.empty()) {
    for (int s = 0; s < mesh.BlendShapeCount(); ++s) out.push_back({s, 1.0f});
    return out;
  }
  std::ifstream in(config);
  const auto shapes = nlohmann::json::parse(in)["blend_shapes"];
  for (const auto& [name, weight] : shapes.items()) {
    const int s = mesh.GetBlendShapeIndex("blendShape1." + name);
    if (s >= 0) out.push_back({s, weight.get<float>()});
  }
  return out;
}

float Farthest(const std::vector<engine::Vec3>& a, const std::vector<engine::Vec3>& b) {
  float most = 0.0f;
  for (size_t v = 0; v < a.size(); ++v) most = std::max(most, glm::distance(a[v], b[v]));
  return most;
}

class SparseBake : public engine::test::EngineTest, public ::testing::WithParamInterface<Head> {};

TEST_P(SparseBake, BakedHeadsAgreeWithinATenthOfAMillimetre) {
  const Head& h = GetParam();
  if (!std::filesystem::exists(h.glb)) GTEST_SKIP() << h.glb << " is not there";
  auto readImported = gltf::GltfImport::ReadFile(h.glb);
  ASSERT_TRUE(readImported) << readImported.Error();
  const auto imported = std::move(*readImported);
  const gltf::ImportedMesh* head = nullptr;
  for (const auto& m : imported->meshes()) {
    if (m.built.mesh && (head == nullptr || m.built.mesh->BlendShapeCount() > head->built.mesh->BlendShapeCount())) {
      head = &m;
    }
  }
  ASSERT_TRUE(head && head->built.mesh->BlendShapeCount() > 0);
  const auto dense = head->built.mesh->Copy();
  const auto sparse = ThroughABundle(*dense);
  ASSERT_TRUE(sparse);
  const auto entries = Entries(*dense, h.config);
  ASSERT_FALSE(entries.empty());
  tavo::BakeBlendShapes(*dense, entries);
  tavo::BakeBlendShapes(*sparse, entries);
  EXPECT_LT(Farthest(dense->vertices, sparse->vertices), kTenthOfAMillimetre) << h.what;
  EXPECT_LT(Farthest(dense->normals, sparse->normals), kTenthOfAMillimetre) << h.what;
  // And far fewer bytes of shapes held.
  EXPECT_LT(sparse->blendShapes.DeltaBytes() * 3, head->built.mesh->blendShapes.DeltaBytes()) << h.what;
}

INSTANTIATE_TEST_SUITE_P(
    Heads, SparseBake,
    ::testing::Values(Head{"sample m01", TAVO_CONTENT_SRC_DIR "/avatars/m01/base.glb",
                           TAVO_CONTENT_DIR "/avatars/m01/face/UAsset/config.json"},
                      Head{"sample f03", TAVO_CONTENT_SRC_DIR "/avatars/f03/base.glb",
                           TAVO_CONTENT_DIR "/avatars/f03/face/UAsset/config.json"},
                      Head{"ARKit head", tools_test::ExternalPath("face/facecap.glb"), ""}),
    [](const auto& info) { return std::string(info.index == 2 ? "ArkitHead" : info.index == 0 ? "M01" : "F03"); });

}  // namespace
}  // namespace content
