#include <gtest/gtest.h>

#include <cstdlib>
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
  // A red box on a grey floor under the sun, the camera in front and above.
  struct BoxOnAFloor {
    Camera* camera = nullptr;
    GameObject* floor = nullptr;
  };
  static BoxOnAFloor AddBoxOnAFloor() {
    auto lit = test::ContentShader("SceneLitLux");
    BoxOnAFloor scene;
    scene.camera = test::AddCamera({0, 1.6f, -3.2f}, {20, 0, 0});
    test::AddSun({50, 30, 0})->intensity = 0.9f;
    scene.floor = test::AddMesh("Floor", test::BoxMesh({6, 0.1f, 6}),
                                {test::ColorMaterial(lit, {0.7f, 0.7f, 0.7f, 1})}, {0, -0.05f, 0});
    test::AddMesh("Box", test::BoxMesh({0.8f, 0.8f, 0.8f}), {test::ColorMaterial(lit, {0.9f, 0.3f, 0.2f, 1})},
                  {0, 0.4f, 0});
    return scene;
  }
};

TEST_F(SceneRender, LitBoxOnAFloorCastsItsShadowAwayFromTheLight) {
  Camera* cam = AddBoxOnAFloor().camera;
  const Image img = Frame();
  test::ExpectMatchesGolden(img, "scene_box_shadow");
  // The light travels down, right (+X) and away (+Z): the shadow lies behind
  // the box on its right; the floor in front of it on the left is lit.
  const int shadow = Luma(At(img, *cam, {0.55f, 0.0f, 0.75f}));
  const int lit_floor = Luma(At(img, *cam, {-0.9f, 0.0f, -0.6f}));
  EXPECT_LT(shadow, lit_floor - 40) << "shadow " << shadow << " lit " << lit_floor;
}

// The same floor under the same box, once receiving shadows and once not:
// without, the pixels the shadow darkened are as bright as the lit floor.
TEST_F(SceneRender, ASurfaceThatReceivesNoShadowsIsLitUnderACaster) {
  const auto [cam, floor] = AddBoxOnAFloor();
  const Image shadowed = Frame();
  floor->GetComponent<MeshRenderer>()->receiveShadows = false;
  const Image unshadowed = Frame();
  const int lit_floor = Luma(At(unshadowed, *cam, {-0.9f, 0.0f, -0.6f}));
  int darkened = 0;
  int lit_now = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const int before = Luma(shadowed.Pixel(x, y));
      const int after = Luma(unshadowed.Pixel(x, y));
      EXPECT_GE(after, before - 1) << "at " << x << ", " << y;
      if (before < after - 40) {
        ++darkened;
        if (std::abs(after - lit_floor) <= 3) ++lit_now;
      }
    }
  }
  EXPECT_GT(darkened, 200) << "the shadow the floor received";
  EXPECT_EQ(lit_now, darkened) << "lit like the rest of the floor";
}

// Four boxes in a row, in two materials of one shader, given in alternating
// order and then grouped: the frames set the same values and bind the same
// textures either way, and draw the same picture.
TEST_F(SceneRender, TheOrderOfItemsSharingMaterialsChangesNothingSent) {
  auto lit = test::ContentShader("SceneLitLux");
  test::AddCamera({0, 1.5f, -4}, {15, 0, 0});
  test::AddSun({50, 30, 0}, LightShadows::None);
  const auto red = test::ColorMaterial(lit, {0.9f, 0.2f, 0.2f, 1});
  const auto blue = test::ColorMaterial(lit, {0.2f, 0.2f, 0.9f, 1});
  red->SetFloat("_Smoothness", 0.6f);
  const float xs[] = {-1.5f, -0.5f, 0.5f, 1.5f};
  struct Arrangement {
    std::vector<GameObject*> boxes;
    FrameCounters counted;
    Image picture;
  };
  Arrangement alternating, grouped;
  for (int i = 0; i < 4; ++i) {
    const auto box = test::BoxMesh(Vec3(0.6f));
    alternating.boxes.push_back(test::AddMesh("Alternating", box, {i % 2 == 0 ? red : blue}, {xs[i], 0.3f, 0}));
  }
  // The red boxes first, then the blue ones, at the same places.
  const int places[] = {0, 2, 1, 3};
  for (int i = 0; i < 4; ++i) {
    const auto box = test::BoxMesh(Vec3(0.6f));
    grouped.boxes.push_back(test::AddMesh("Grouped", box, {i < 2 ? red : blue}, {xs[places[i]], 0.3f, 0}));
  }
  for (Arrangement* shown : {&alternating, &grouped}) {
    for (Arrangement* a : {&alternating, &grouped}) {
      for (GameObject* g : a->boxes) g->SetActive(a == shown);
    }
    Frame();
    shown->picture = Frame();  // the second: nothing left to upload
    shown->counted = Graphics::Current()->LastFrameCounters();
  }
  EXPECT_EQ(alternating.counted.uniformCalls, grouped.counted.uniformCalls);
  EXPECT_EQ(alternating.counted.textureBinds, grouped.counted.textureBinds);
  EXPECT_EQ(alternating.counted.programBinds, grouped.counted.programBinds);
  EXPECT_EQ(alternating.counted.drawCalls, grouped.counted.drawCalls);
  EXPECT_EQ(alternating.picture.rgba, grouped.picture.rgba);
}

// The views of each frame go to a region of their own while earlier frames'
// regions may still be read: a frame whose camera moved draws with its own
// views, whichever region they landed in, as the first frame from that place did.
TEST_F(SceneRender, EveryFrameOfAMovingCameraDrawsWithItsOwnViews) {
  Camera* cam = AddBoxOnAFloor().camera;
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
