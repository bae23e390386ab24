#include <gtest/gtest.h>

#include "engine/player_loop.h"
#include "engine/render/graphics.h"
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
};

TEST_F(SceneRender, LitBoxOnAFloorWithAShadow) {
  auto lit = test::ContentShader("SceneLitLux");
  test::AddCamera({0, 1.6f, -3.2f}, {20, 0, 0});
  test::AddSun({50, 30, 0});
  test::AddMesh("Floor", test::BoxMesh({6, 0.1f, 6}), {test::ColorMaterial(lit, {0.8f, 0.8f, 0.8f, 1})},
                {0, -0.05f, 0});
  test::AddMesh("Box", test::BoxMesh({0.8f, 0.8f, 0.8f}), {test::ColorMaterial(lit, {0.9f, 0.3f, 0.2f, 1})},
                {0, 0.4f, 0});
  const Image img = Frame();
  WritePngFile(img, "/tmp/render_box.png");
}

}  // namespace
}  // namespace engine::render
