#include "engine/render/camera_math.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/render/graphics.h"
#include "../core/test_support.h"

namespace engine::render {
namespace {

class CameraMath : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GraphicsConfig config;
    config.kind = RendererKind::Null;
    config.width = 720;
    config.height = 1280;
    ASSERT_TRUE(Graphics::Init(config));
    GameObject* g = GameObject::Create("Main Camera");
    g->transform()->localPosition = {1, 2, -5};
    g->transform()->SetLocalEulerAngles({10, 20, 0});
    cam_ = g->AddComponent<Camera>();
  }
  void TearDown() override {
    Graphics::Shutdown();
    EngineTest::TearDown();
  }
  Camera* cam_ = nullptr;
};

TEST_F(CameraMath, ThePointAheadIsTheViewportCentreAndRaysGoBackThroughPoints) {
  const Vec3 ahead = cam_->transform()->Position() + cam_->transform()->Forward() * 3.0f;
  const Vec3 s = WorldToScreenPoint(*cam_, ahead);
  EXPECT_NEAR(s.x, 360.0f, 1e-2f);
  EXPECT_NEAR(s.y, 640.0f, 1e-2f);
  EXPECT_NEAR(s.z, 3.0f, 1e-4f);
  // Round trip: a world point, its screen point, the ray through it.
  const Vec3 points[] = {{0, 0, 0}, {2, 3, 1}, {-1, 1.5f, -2}};
  for (const Vec3& p : points) {
    const Vec3 sp = WorldToScreenPoint(*cam_, p);
    ASSERT_GT(sp.z, 0.0f);
    const Ray r = ScreenPointToRay(*cam_, Vec2(sp));
    const Vec3 to = p - r.origin;
    const float along = glm::dot(to, r.direction);
    EXPECT_NEAR(glm::length(to - r.direction * along), 0.0f, 1e-3f);
  }
  // Left-handed, +Y up: a point to the camera's right and above lands right and up on screen.
  const Vec3 ru = WorldToScreenPoint(*cam_, ahead + cam_->transform()->Right() + cam_->transform()->Up());
  EXPECT_GT(ru.x, 360.0f);
  EXPECT_GT(ru.y, 640.0f);
  // Behind the camera: negative distance.
  EXPECT_LT(WorldToScreenPoint(*cam_, cam_->transform()->Position() - cam_->transform()->Forward()).z, 0.0f);
}

TEST_F(CameraMath, TheViewportPlacesScreenPointsInItsRectangle) {
  cam_->rect = {0.5f, 0.0f, 0.5f, 0.5f};
  const Vec4 px = PixelRect(*cam_, 720, 1280);
  EXPECT_EQ(px, Vec4(360, 0, 360, 640));
  const Vec3 ahead = cam_->transform()->Position() + cam_->transform()->Forward() * 3.0f;
  const Vec3 s = WorldToScreenPoint(*cam_, ahead);
  EXPECT_NEAR(s.x, 540.0f, 1e-2f);
  EXPECT_NEAR(s.y, 320.0f, 1e-2f);
  // A rectangle past the screen is clipped to it.
  cam_->rect = {0.8f, 0.8f, 0.5f, 0.5f};
  EXPECT_NEAR(PixelRect(*cam_, 720, 1280).z, 144.0f, 1e-3f);
}

}  // namespace
}  // namespace engine::render
