#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "engine/player_loop.h"
#include "engine/render/camera_math.h"
#include "engine/render/graphics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "render/gles/egl_context.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

class SceneRender : public test::GlesTest {
 protected:
  SceneRender() {
    width_ = 240;
    height_ = 320;
  }
  Image Frame() {
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    return img;
  }
  // The pixel at a world point (rows from the top).
  const uint8_t* At(const Image& img, const Camera& cam, Vec3 world) const {
    const Vec3 s = WorldToScreenPoint(cam, world);
    return img.Pixel(static_cast<int>(s.x), height_ - 1 - static_cast<int>(s.y));
  }
  static int Luma(const uint8_t* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; }
};

TEST_F(SceneRender, LitBoxOnAFloorCastsItsShadowAwayFromTheLight) {
  auto lit = test::ContentShader("SceneLitLux");
  Camera* cam = test::AddCamera({0, 1.6f, -3.2f}, {20, 0, 0});
  test::AddSun({50, 30, 0})->intensity = 0.9f;
  test::AddMesh("Floor", test::BoxMesh({6, 0.1f, 6}), {test::ColorMaterial(lit, {0.7f, 0.7f, 0.7f, 1})},
                {0, -0.05f, 0});
  test::AddMesh("Box", test::BoxMesh({0.8f, 0.8f, 0.8f}), {test::ColorMaterial(lit, {0.9f, 0.3f, 0.2f, 1})},
                {0, 0.4f, 0});
  const Image img = Frame();
  test::ExpectMatchesGolden(img, "scene_box_shadow");
  // The light travels down, right (+X) and away (+Z): the shadow lies behind
  // the box on its right; the floor in front of it on the left is lit.
  const int shadow = Luma(At(img, *cam, {0.55f, 0.0f, 0.75f}));
  const int lit_floor = Luma(At(img, *cam, {-0.9f, 0.0f, -0.6f}));
  EXPECT_LT(shadow, lit_floor - 40) << "shadow " << shadow << " lit " << lit_floor;
}

// The views of each frame go to a region of their own while earlier frames'
// regions may still be read: a frame whose camera moved draws with its own
// views, whichever region they landed in, as the first frame from that place did.
TEST_F(SceneRender, EveryFrameOfAMovingCameraDrawsWithItsOwnViews) {
  auto lit = test::ContentShader("SceneLitLux");
  Camera* cam = test::AddCamera({0, 1.6f, -3.2f}, {20, 0, 0});
  test::AddSun({50, 30, 0})->intensity = 0.9f;
  test::AddMesh("Floor", test::BoxMesh({6, 0.1f, 6}), {test::ColorMaterial(lit, {0.7f, 0.7f, 0.7f, 1})},
                {0, -0.05f, 0});
  test::AddMesh("Box", test::BoxMesh({0.8f, 0.8f, 0.8f}), {test::ColorMaterial(lit, {0.9f, 0.3f, 0.2f, 1})},
                {0, 0.4f, 0});
  // Four places, so that two rounds put each place's views in another region.
  const Vec3 places[] = {{-0.9f, 1.6f, -3.2f}, {0.0f, 1.6f, -3.2f}, {0.9f, 1.6f, -3.2f}, {0.0f, 2.4f, -2.6f}};
  std::vector<Image> first;
  for (const Vec3& place : places) {
    cam->transform()->localPosition = place;
    first.push_back(Frame());
  }
  EXPECT_GT(test::Compare(first[0], first[2], 48).fractionOver, 0.05) << "the places must look different";
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(places); ++i) {
      cam->transform()->localPosition = places[i];
      const test::DiffStats d = test::Compare(Frame(), first[i], 8);
      EXPECT_EQ(d.fractionOver, 0.0) << "round " << round << ", place " << i;
    }
  }
}

TEST_F(SceneRender, SubMeshesDrawWithTheirOwnMaterials) {
  auto lit = test::ContentShader("SceneLitLux");
  test::AddCamera({0, 0, -3}, {0, 0, 0});
  auto mesh = test::BoxMesh({1.6f, 1.6f, 0.2f});
  // Split the front face (the first 6 indices of face -Z come last: faces are
  // +X, -X, +Y, -Y, +Z, -Z) from the rest.
  const auto n = static_cast<uint32_t>(mesh->indices.size());
  mesh->subMeshes = {{0, n - 6}, {n - 6, 6}};
  auto grey = test::ColorMaterial(lit, {0.5f, 0.5f, 0.5f, 1});
  auto green = test::ColorMaterial(std::make_shared<Shader>("Unknown"), {0, 1, 0, 1});
  test::AddMesh("Two", mesh, {grey, green}, {0, 0, 0});
  const Image img = Frame();
  const uint8_t* c = img.Pixel(width_ / 2, height_ / 2);
  EXPECT_GT(c[1], 200);
  EXPECT_LT(c[0], 40);
}

TEST_F(SceneRender, ViewportsAndTheRenderResolution) {
  auto lit = test::ContentShader("SceneLitLux");
  Camera* cam = test::AddCamera({0, 0, -3}, {0, 0, 0}, {1, 0, 0, 1});
  cam->rect = {0.5f, 0.0f, 0.5f, 1.0f};
  const Image half = Frame();
  // The left half is outside the camera: the screen's black.
  EXPECT_EQ(half.Pixel(20, 160)[0], 0);
  EXPECT_EQ(half.Pixel(220, 160)[0], 255);
  // A lower render resolution still fills the viewport.
  cam->rect = {0, 0, 1, 1};
  Graphics::SetResolution(120, 160);
  test::AddMesh("Box", test::BoxMesh(Vec3(1.0f)), {test::ColorMaterial(lit, {0, 0, 1, 1})}, {0, 0, 0});
  const Image low = Frame();
  Graphics::SetResolution(0, 0);
  const Image full = Frame();
  EXPECT_EQ(low.Pixel(5, 5)[0], 255);
  EXPECT_EQ(low.Pixel(234, 314)[0], 255);
  // Same picture, softer edges.
  const test::DiffStats d = test::Compare(low, full, 48);
  EXPECT_LT(d.fractionOver, 0.03);
}

TEST_F(SceneRender, CanvasesDrawOnTheUiCameraOfTheStack) {
  Camera* main = test::AddCamera({0, 0, -3}, {0, 0, 0}, {0, 0, 0, 1});
  GameObject* ui_cam_obj = GameObject::Create("cameraUI");
  Camera* ui_cam = ui_cam_obj->AddComponent<Camera>();
  ui_cam->renderType = CameraRenderType::Overlay;
  GameObject* canvas_obj = GameObject::Create("CanvasUI");
  auto* canvas = canvas_obj->AddComponent<ui::Canvas>();
  canvas->worldCamera = ui_cam;
  GameObject* panel = GameObject::Create("Panel", canvas_obj->transform());
  panel->AddComponent<ui::RectTransform>()->StretchToParent();
  panel->AddComponent<ui::Image>()->color = {0, 1, 0, 1};
  // Not in the main camera's stack: the overlay camera draws nothing.
  EXPECT_EQ(Frame().Pixel(120, 160)[1], 0);
  main->cameraStack.emplace_back(ui_cam);
  EXPECT_EQ(Frame().Pixel(120, 160)[1], 255);
  ui_cam->cullUI = true;
  EXPECT_EQ(Frame().Pixel(120, 160)[1], 0);
}

TEST(EglWindow, NoNativeWindowIsRefused) {
  engine::test::LogCapture log;
  EXPECT_EQ(gles::EglContext::CreateForWindow(nullptr), nullptr);
  EXPECT_TRUE(log.Contains("E EGL: no native window given for the window surface"));
}

}  // namespace
}  // namespace engine::render
