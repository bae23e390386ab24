// The glTF importer on the real sample models: what it builds must equal what
// the files declare (read here from their JSON, not from the importer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "gltf/gltf_importer.h"
#include "gltf_json.h"

namespace content::gltf {
namespace {

using nlohmann::json;
using tools_test::ExternalPath;
using tools_test::DeclaredMorphNames;
using tools_test::GltfJson;
using tools_test::NormalizedMax;

class SampleImport : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleImport, MeshesHaveTheDeclaredVerticesJointsAndMorphTargets) {
  const std::string path = ExternalPath(GetParam());
  const GltfJson g(path);
  // As exported: a VRM 0.x model is not turned to face +Z.
  ImportOptions asExported;
  asExported.facingGiven = true;
  auto readImp = GltfImport::ReadFile(path, {}, asExported);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);

  std::vector<std::pair<int, int>> used;  // (mesh, skin) of every mesh node
  for (const json& n : g.doc["nodes"]) {
    if (n.contains("mesh")) used.emplace_back(n["mesh"].get<int>(), n.value("skin", -1));
  }
  ASSERT_FALSE(used.empty());
  for (const auto& [meshIndex, skin] : used) {
    SCOPED_TRACE("mesh " + std::to_string(meshIndex) + " skin " + std::to_string(skin));
    const json& mesh = g.doc["meshes"][static_cast<size_t>(meshIndex)];
    const ImportedMesh* imported = imp->FindMesh(meshIndex, skin);
    ASSERT_NE(imported, nullptr);
    ASSERT_TRUE(imported->built.mesh) << imported->error;
    const engine::Mesh& m = *imported->built.mesh;

    size_t vertices = 0;
    size_t indices = 0;
    engine::Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const json& prim : mesh["primitives"]) {
      const json& pos = g.Accessor(prim["attributes"]["POSITION"].get<int>());
      vertices += pos["count"].get<size_t>();
      indices += prim.contains("indices") ? g.Count(prim["indices"].get<int>()) : pos["count"].get<size_t>();
      const bool normalized = pos.value("normalized", false);
      const double scale = NormalizedMax(pos["componentType"].get<int>());
      const auto value = [&](const json& v) {
        return static_cast<float>(normalized ? std::max(v.get<double>() / scale, -1.0) : v.get<double>());
      };
      for (int c = 0; c < 3; ++c) {
        // Mirrored X: the engine's x range is the declared one negated.
        const float mn = value(pos["min"][c]);
        const float mx = value(pos["max"][c]);
        lo[c] = std::min(lo[c], c == 0 ? -mx : mn);
        hi[c] = std::max(hi[c], c == 0 ? -mn : mx);
      }
    }
    EXPECT_EQ(m.VertexCount(), static_cast<int>(vertices));
    EXPECT_EQ(m.indices.size(), indices);
    EXPECT_EQ(m.SubMeshCount(), static_cast<int>(mesh["primitives"].size()));
    EXPECT_EQ(m.normals.size(), vertices);
    const size_t joints = skin >= 0 ? g.doc["skins"][static_cast<size_t>(skin)]["joints"].size() : 0;
    EXPECT_EQ(m.bindposes.size(), joints);
    EXPECT_EQ(m.boneWeights.size(), joints > 0 ? vertices : 0);

    const std::vector<std::string> names = DeclaredMorphNames(g, mesh);
    ASSERT_EQ(m.BlendShapeCount(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(m.GetBlendShapeName(static_cast<int>(i)), names[i]);

    engine::Vec3 mlo(std::numeric_limits<float>::max()), mhi(-std::numeric_limits<float>::max());
    for (const engine::Vec3& v : m.vertices) {
      mlo = glm::min(mlo, v);
      mhi = glm::max(mhi, v);
    }
    const float tolerance = 1e-3f * std::max(1.0f, glm::length(hi - lo));
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(mlo[c], lo[c], tolerance) << "axis " << c;
      EXPECT_NEAR(mhi[c], hi[c], tolerance) << "axis " << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleImport,
    ::testing::Values("gltf/skin/RiggedSimple.glb", "gltf/skin/RiggedFigure.glb", "gltf/skin/CesiumMan.glb",
                      "gltf/skin/Fox.glb", "gltf/skin/SimpleSkin.gltf", "gltf/skin/SimpleSkin.bevy-variant.gltf",
                      "gltf/morph/SimpleMorph/glTF/SimpleMorph.gltf",
                      "gltf/morph/AnimatedMorphCube/glTF/AnimatedMorphCube.gltf",
                      "gltf/morph/MorphPrimitivesTest/glTF/MorphPrimitivesTest.gltf",
                      "gltf/morph/MorphStressTest/glTF/MorphStressTest.gltf", "gltf/skin-morph/RobotExpressive.glb",
                      "face/facecap.glb", "vrm/Godette/Godette_vrm_v4.vrm"),
    [](const ::testing::TestParamInfo<const char*>& info) { return tools_test::TestName(info.param); });

// Positions and normals are mirrored in X and every triangle has two corners
// swapped, against the raw floats and indices of the file.
TEST(GltfConventions, MirrorsXAndFlipsWinding) {
  const std::string path = ExternalPath("gltf/skin/RiggedSimple.glb");
  const GltfJson g(path);
  auto readImp = GltfImport::ReadFile(path);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  const json& prim = g.doc["meshes"][0]["primitives"][0];
  const std::vector<float> pos = g.Floats(prim["attributes"]["POSITION"].get<int>(), 3);
  const std::vector<float> nrm = g.Floats(prim["attributes"]["NORMAL"].get<int>(), 3);
  const json& ia = g.Accessor(prim["indices"].get<int>());
  const json& view = g.doc["bufferViews"][ia["bufferView"].get<size_t>()];
  ASSERT_EQ(ia["componentType"].get<int>(), 5123);
  const uint8_t* raw = g.buffers[0].data() + view.value("byteOffset", size_t{0}) + ia.value("byteOffset", size_t{0});

  const engine::Mesh& m = *imp->meshes().front().built.mesh;
  ASSERT_EQ(m.vertices.size() * 3, pos.size());
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    EXPECT_EQ(m.vertices[i], engine::Vec3(-pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]));
    EXPECT_EQ(m.normals[i], engine::Vec3(-nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]));
  }
  ASSERT_EQ(m.indices.size(), g.Count(prim["indices"].get<int>()));
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    uint16_t tri[3];
    std::memcpy(tri, raw + t * 2, 6);
    EXPECT_EQ(m.indices[t], tri[0]);
    EXPECT_EQ(m.indices[t + 1], tri[2]);
    EXPECT_EQ(m.indices[t + 2], tri[1]);
  }
}

}  // namespace
}  // namespace content::gltf
