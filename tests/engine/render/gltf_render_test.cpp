#include <gtest/gtest.h>

#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/player_loop.h"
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
  std::string error;
  auto clip = model.import->Clip(0, -1, warnings, error);
  ASSERT_TRUE(clip) << error;
  clip->SampleAnimation(*model.root->transform(), 0.5f);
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

}  // namespace
}  // namespace engine::render
