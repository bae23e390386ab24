// A base map's texture transform (keyword _BASEMAP_ST) read by the content
// shaders.
#include <gtest/gtest.h>

#include "engine/player_loop.h"
#include "engine/render/graphics.h"
#include "render/gles/egl_context.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

class BaseMapTransformRender : public test::GlesTest {
 protected:
  BaseMapTransformRender() {
    width_ = 64;
    height_ = 64;
  }
  // The share of green and red pixels of a box facing the camera that shows
  // a 4 x 1 texture, red, red, red, green.
  std::pair<int, int> GreenAndRed(const std::string& shader, bool transformed) {
    Camera* camera = test::AddCamera({0, 0, -2}, {0, 0, 0}, {0, 0, 0, 1});
    auto atlas = std::make_shared<Texture2D>("atlas");
    std::vector<uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_TRUE(atlas->SetPixels(4, 1, std::move(px)));
    atlas->filterMode = FilterMode::Point;
    auto material = test::ColorMaterial(test::ContentShader(shader), {1, 1, 1, 1});
    material->SetMainTexture(atlas);
    material->SetColor("_BaseMap_ST", {0.25f, 1.0f, 0.75f, 0.0f});
    if (transformed) material->EnableKeyword("_BASEMAP_ST");
    GameObject* box = test::AddMesh("Box", test::BoxMesh({1, 1, 1}), {material}, {0, 0, 0});
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    GameObject::Destroy(box);
    GameObject::Destroy(camera->gameObject());
    PlayerLoop::RunFrame();
    int green = 0, red = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const uint8_t* p = img.Pixel(x, y);
        green += p[1] > 2 * p[0] + 10;
        red += p[0] > 2 * p[1] + 10;
      }
    }
    return {green, red};
  }
};

TEST_F(BaseMapTransformRender, TheSkinAndSceneShadersShowOnlyTheTransformedCell) {
  for (const char* shader : {"Skin_SSS", "SceneLitLux"}) {
    const auto [green, red] = GreenAndRed(shader, true);
    EXPECT_GT(green, 200) << shader;
    EXPECT_EQ(red, 0) << shader;
    // Without the keyword the whole texture shows, three quarters red.
    const auto [plainGreen, plainRed] = GreenAndRed(shader, false);
    EXPECT_GT(plainRed, 2 * plainGreen) << shader;
  }
}

}  // namespace
}  // namespace engine::render
