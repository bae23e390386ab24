#include <gtest/gtest.h>

#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/player_loop.h"
#include "engine/render/camera_math.h"
#include "gltf_scene_support.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

class GltfRender : public test::GlesTest {
 protected:
  GltfRender() {
    width_ = 360;
    height_ = 640;
  }
  Image Frame() {
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    return img;
  }
};

// The textured, skinned figure, lit, posed by its walk clip, with its shadow.
TEST_F(GltfRender, CesiumManWalking) {
  auto lit = test::ContentShader("SceneLitLux");
  test::AddCamera({0, 0.9f, -2.6f}, {5, 0, 0});
  test::AddSun({45, 30, 0});
  test::AddMesh("Floor", test::BoxMesh({4, 0.1f, 4}), {test::ColorMaterial(lit, {0.55f, 0.55f, 0.6f, 1})},
                {0, -0.05f, 0});
  auto model = test::InstantiateGltf(test::ExternalPath("gltf/skin/CesiumMan.glb"), lit);
  ASSERT_NE(model.root, nullptr);
  // The model looks along glTF's +Z, mirrored into ours; turn it to face the camera.
  model.root->transform()->SetLocalEulerAngles({0, 180, 0});
  std::vector<std::string> warnings;
  auto clip = model.import->Clip(0, -1, warnings);
  ASSERT_TRUE(clip) << clip.Error();
  (*clip)->SampleAnimation(*model.root->transform(), 0.5f);
  const Image frame = Frame();
  test::ExpectMatchesGolden(frame, "gltf_cesium_man");
  // The figure's colours (white body, blue and green bands) cover a good part of the middle.
  int figure = 0;
  for (int y = 100; y < 560; ++y) {
    for (int x = 100; x < 260; ++x) {
      const uint8_t* p = frame.Pixel(x, y);
      if (std::abs(p[0] - p[2]) > 12 || p[1] > 200) ++figure;
    }
  }
  EXPECT_GT(figure, 2000);
}

// A morph-target model: its shapes at full weight against the neutral form.
TEST_F(GltfRender, MorphStressTestShapes) {
  auto lit = test::ContentShader("SceneLitLux");
  test::AddCamera({0, 2.2f, -6.5f}, {18, 0, 0});
  test::AddSun({40, 20, 0}, LightShadows::None);
  auto model = test::InstantiateGltf(test::ExternalPath("gltf/morph/MorphStressTest/glTF/MorphStressTest.gltf"), lit);
  ASSERT_NE(model.root, nullptr);
  auto renderers = model.root->GetComponentsInChildren<SkinnedMeshRenderer>();
  ASSERT_FALSE(renderers.empty());
  const Image neutral = Frame();
  int shapes = 0;
  for (auto* r : renderers) {
    for (int i = 0; i < r->sharedMesh()->BlendShapeCount(); i += 2) {
      r->SetBlendShapeWeight(i, 100.0f);
      ++shapes;
    }
  }
  ASSERT_GT(shapes, 0);
  const Image morphed = Frame();
  test::ExpectMatchesGolden(morphed, "gltf_morph_stress");
  EXPECT_GT(test::Compare(neutral, morphed, 24).fractionOver, 0.01) << "the shapes changed nothing";
}

// The recorded face model with its 52 expression shapes: jawOpen at 1 changes
// the mouth region only (the triangles its deltas touch, on screen).
TEST_F(GltfRender, FacecapJawOpenChangesTheMouthOnly) {
  auto skin = test::ContentShader("Skin_SSS");
  Light* sun = test::AddSun({0, 0, 0}, LightShadows::None);
  sun->intensity = 0.8f;
  auto model = test::InstantiateGltf(test::ExternalPath("face/facecap.glb"), skin);
  ASSERT_NE(model.root, nullptr);
  SkinnedMeshRenderer* head = nullptr;
  for (auto* r : model.root->GetComponentsInChildren<SkinnedMeshRenderer>()) {
    if (r->sharedMesh()->GetBlendShapeIndex("jawOpen") >= 0) head = r;
  }
  ASSERT_NE(head, nullptr);
  const Mesh& mesh = *head->sharedMesh();
  const int jaw = mesh.GetBlendShapeIndex("jawOpen");
  // Frame the head: its bounds in world space, the camera in front of it.
  const Mat4 world = head->transform()->LocalToWorldMatrix();
  Vec3 lo(1e9f);
  Vec3 hi(-1e9f);
  for (const Vec3& v : mesh.vertices) {
    const Vec3 w = Vec3(world * Vec4(v, 1.0f));
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  }
  const Vec3 centre = (lo + hi) * 0.5f;
  const float size = glm::length(hi - lo);
  // The camera in front of the face: where the mouth's normals point.
  const auto& frame = mesh.blendShapes[static_cast<size_t>(jaw)].frames.back();
  Vec3 facing(0.0f);
  for (size_t v = 0; v < mesh.vertices.size(); ++v) {
    if (!frame.deltaVertices.empty() && frame.deltaVertices[v] != Vec3(0.0f)) facing += mesh.normals[v];
  }
  facing = glm::normalize(Vec3(world * Vec4(facing, 0.0f)) * Vec3(1, 0, 1));
  Camera* cam = test::AddCamera(centre + facing * size * 1.4f, {0, 0, 0});
  cam->transform()->localRotation = glm::quatLookAtLH(-facing, kUp);
  // The light from above the camera, a little to one side.
  const Vec3 side = glm::cross(kUp, facing);
  sun->transform()->localRotation = glm::quatLookAtLH(glm::normalize(-facing - kUp * 0.6f + side * 0.4f), kUp);
  const Image neutral = Frame();
  head->SetBlendShapeWeight(jaw, 100.0f);
  const Image open = Frame();
  test::ExpectMatchesGolden(open, "gltf_facecap_jaw_open");

  Vec2 slo(1e9f);
  Vec2 shi(-1e9f);
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    bool moved = false;
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t v = mesh.indices[t + k];
      moved = moved || (!frame.deltaVertices.empty() && frame.deltaVertices[v] != Vec3(0.0f)) ||
              (!frame.deltaNormals.empty() && frame.deltaNormals[v] != Vec3(0.0f));
    }
    if (!moved) continue;
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t v = mesh.indices[t + k];
      const Vec3 d = frame.deltaVertices.empty() ? Vec3(0.0f) : frame.deltaVertices[v];
      for (const Vec3& p : {mesh.vertices[v], mesh.vertices[v] + d}) {
        const Vec3 s = WorldToScreenPoint(*cam, Vec3(world * Vec4(p, 1.0f)));
        slo = glm::min(slo, Vec2(s));
        shi = glm::max(shi, Vec2(s));
      }
    }
  }
  const glm::ivec4 box = test::DiffBox(neutral, open, 6);
  ASSERT_LE(box.x, box.z) << "jawOpen changed nothing";
  const int margin = 3;
  EXPECT_GE(box.x, static_cast<int>(slo.x) - margin);
  EXPECT_LE(box.z, static_cast<int>(shi.x) + margin);
  EXPECT_GE(box.y, height_ - static_cast<int>(shi.y) - margin);
  EXPECT_LE(box.w, height_ - static_cast<int>(slo.y) + margin);
  // The mouth region is the lower part of the face, not all of it.
  EXPECT_LT(shi.y - slo.y, (WorldToScreenPoint(*cam, hi).y - WorldToScreenPoint(*cam, lo).y) * 0.8f);
}

}  // namespace
}  // namespace engine::render
