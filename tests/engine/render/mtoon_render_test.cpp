// The skin shader's toon branch (keyword _MTOON), drawn: the shade step and
// its shift, the shade colour, the rim.
#include <gtest/gtest.h>

#include "engine/player_loop.h"
#include "engine/render/camera_math.h"
#include "engine/render/graphics.h"
#include "render/gles/egl_context.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

class ToonRender : public test::GlesTest {
 protected:
  ToonRender() {
    width_ = 160;
    height_ = 120;
  }
  // A red box turned 45 degrees about Y under a light travelling +X: its
  // left face (n.l = 0.71) faces the light, its right face (n.l = -0.71)
  // faces away; both face the camera.
  struct Faces {
    Vec3 lit, away;
  };
  Faces Draw(std::shared_ptr<Material> toon) {
    Camera* cam = test::AddCamera({0, 0, -3}, {0, 0, 0}, {0, 0, 0, 1});
    test::AddSun({0, 90, 0}, LightShadows::None);
    GameObject* box = test::AddMesh("Box", test::BoxMesh({1, 1, 1}), {std::move(toon)}, {0, 0, 0});
    box->transform()->SetLocalEulerAngles({0, 45, 0});
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    const auto at = [&](Vec3 world) {
      const Vec3 s = WorldToScreenPoint(*cam, world);
      const uint8_t* p = img.Pixel(static_cast<int>(s.x), height_ - 1 - static_cast<int>(s.y));
      return Vec3(p[0], p[1], p[2]);
    };
    return {at({-0.35f, 0.0f, -0.35f}), at({0.35f, 0.0f, -0.35f})};
  }
  static std::shared_ptr<Material> Toon(float shift) {
    auto m = test::ColorMaterial(test::ContentShader("Skin_SSS"), {1, 0, 0, 1});
    m->EnableKeyword("_MTOON");
    m->SetColor("_ShadeColor", {0, 0, 1, 1});
    m->SetFloat("_ShadingToony", 1.0f);
    m->SetFloat("_ShadingShift", shift);
    m->SetColor("_RimColor", {0, 0, 0, 1});
    return m;
  }
};

TEST_F(ToonRender, TheShadedSideTakesTheShadeColourAndTheShiftMovesTheStep) {
  // A hard step at n.l = 0: the face toward the light is the base colour,
  // the one away from it the shade colour.
  Faces f = Draw(Toon(0.0f));
  EXPECT_GT(f.lit.x, 100.0f);
  EXPECT_LT(f.lit.z, 10.0f);
  EXPECT_GT(f.away.z, 100.0f) << "shaded face " << f.away.x << " " << f.away.y << " " << f.away.z;
  EXPECT_GT(f.away.z, f.away.x);
}

TEST_F(ToonRender, AShiftPastTheFacesAngleLightsItAndARimAddsItsColour) {
  // n.l + 0.8 > 0 on both faces: no shade anywhere. A green rim lifted by 1
  // and not lit by the scene covers the whole box.
  auto toon = Toon(0.8f);
  Faces f = Draw(toon);
  EXPECT_LT(f.away.z, 10.0f);
  EXPECT_GT(f.away.x, 60.0f);
  EXPECT_LT(f.away.y, 10.0f);
  toon->SetColor("_RimColor", {0, 1, 0, 1});
  toon->SetFloat("_RimLift", 1.0f);
  toon->SetFloat("_RimFresnelPower", 1.0f);
  toon->SetFloat("_RimLightingMix", 0.0f);
  PlayerLoop::RunFrame();
  Image img;
  ASSERT_TRUE(Graphics::Current()->ReadBack(img));
  const uint8_t* centre = img.Pixel(width_ / 2 + 10, height_ / 2);
  EXPECT_GT(centre[1], 200);
}

}  // namespace
}  // namespace engine::render
