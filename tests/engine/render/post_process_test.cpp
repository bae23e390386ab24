#include "engine/render/render_settings.h"

#include <gtest/gtest.h>

#include "engine/player_loop.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

class PostProcess : public test::GlesTest {
 protected:
  PostProcess() {
    width_ = 240;
    height_ = 180;
  }
  void SetUp() override {
    GlesTest::SetUp();
    RenderSettings::SetQuality(RenderQuality::ForDeviceLevel(2));
    lit_ = test::ContentShader("SceneLitLux");
    test::AddCamera({0, 0, -4}, {0, 0, 0}, {0.02f, 0.02f, 0.03f, 1});
    volume_ = GameObject::Create("Volume")->AddComponent<PostProcessVolume>();
  }
  void TearDown() override {
    RenderSettings::SetQuality(RenderQuality::ForDeviceLevel(2));
    GlesTest::TearDown();
  }
  // An unlit-looking box: black albedo, light given by the emission (linear, may exceed 1).
  GameObject* Glow(Vec3 pos, float emission, Vec3 size = Vec3(0.6f)) {
    auto m = test::ColorMaterial(lit_, {0, 0, 0, 1});
    m->SetColor("_EmissionColor", {emission, emission, emission, 1});
    return test::AddMesh("Glow", test::BoxMesh(size), {m}, pos);
  }
  Image Frame() {
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    return img;
  }
  int Red(const Image& img, int x, int y) const { return img.Pixel(x, y)[0]; }
  // The energy of horizontal differences: lower for a blurrier frame.
  static double Edges(const Image& img, int x0, int x1) {
    double s = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = std::max(1, x0); x < std::min(img.width, x1); ++x) {
        const double d = img.Pixel(x, y)[0] - img.Pixel(x - 1, y)[0];
        s += d * d;
      }
    }
    return s;
  }
  std::shared_ptr<Shader> lit_;
  PostProcessVolume* volume_ = nullptr;
};

TEST_F(PostProcess, BloomSpreadsLightPastBrightEdges) {
  Glow({0, 0, 0}, 4.0f);
  const Image plain = Frame();
  volume_->settings.bloom = true;
  volume_->settings.bloomIntensity = 1.0f;
  const Image bloom = Frame();
  // Just outside the box (which spans about x 108..132 at mid height).
  EXPECT_LT(Red(plain, 100, 90), 20);
  EXPECT_GT(Red(bloom, 100, 90), Red(plain, 100, 90) + 20);
  // Far away, the background stays dark.
  EXPECT_LT(Red(bloom, 5, 5), 20);
}

TEST_F(PostProcess, ToneMappingKeepsHighlightsApart) {
  Glow({-0.8f, 0, 0}, 1.0f);
  Glow({0.8f, 0, 0}, 3.0f);
  const Image plain = Frame();
  // Both clip to white without tone mapping.
  EXPECT_EQ(Red(plain, 88, 90), 255);
  EXPECT_EQ(Red(plain, 152, 90), 255);
  volume_->settings.toneMapping = true;
  const Image mapped = Frame();
  EXPECT_LT(Red(mapped, 88, 90), Red(mapped, 152, 90) - 20);
  EXPECT_LT(Red(mapped, 152, 90), 255);
}

TEST_F(PostProcess, BlurSoftensTheWholeFrame) {
  Glow({0, 0, 0}, 0.8f);
  const Image plain = Frame();
  volume_->settings.blur = true;
  volume_->settings.blurRadius = 10.0f;
  const Image blurred = Frame();
  EXPECT_LT(Edges(blurred, 0, width_), Edges(plain, 0, width_) * 0.6);
}

TEST_F(PostProcess, DepthOfFieldBlursOnlyWhatIsOutOfFocus) {
  // In focus at 4 m: the left box; the right box is 10 m further.
  Glow({-0.9f, 0, 0}, 0.8f);
  Glow({2.5f, 0, 10.0f}, 0.8f, Vec3(1.2f));
  volume_->settings.focusDistance = 4.0f;
  volume_->settings.focusRange = 1.0f;
  volume_->settings.maxBlur = 10.0f;
  const Image plain = Frame();
  volume_->settings.depthOfField = true;
  const Image dof = Frame();
  const double near_plain = Edges(plain, 0, width_ / 2);
  const double far_plain = Edges(plain, width_ / 2, width_);
  EXPECT_NEAR(Edges(dof, 0, width_ / 2), near_plain, near_plain * 0.1);
  EXPECT_LT(Edges(dof, width_ / 2, width_), far_plain * 0.7);
}

TEST_F(PostProcess, DeviceLevelsAllowTheirEffectsOnly) {
  Glow({0, 0, 0}, 4.0f);
  const Image plain = Frame();
  volume_->settings.bloom = true;
  volume_->settings.toneMapping = true;
  volume_->settings.blur = true;
  volume_->settings.depthOfField = true;
  RenderSettings::SetQuality(RenderQuality::ForDeviceLevel(0));
  EXPECT_EQ(test::Compare(Frame(), plain, 0).maxAbs, 0) << "the low level runs no effect";
  const RenderQuality mid = RenderQuality::ForDeviceLevel(1);
  const PostProcessSettings s = mid.Allowed(volume_->settings);
  EXPECT_FALSE(s.bloom);
  EXPECT_TRUE(s.toneMapping);
  EXPECT_TRUE(s.blur);
  EXPECT_FALSE(s.depthOfField);
  EXPECT_EQ(RenderQuality::ForDeviceLevel(7).deviceLevel, 2);
  EXPECT_EQ(RenderQuality::ForDeviceLevel(-1).shadowMapSize, 0);
}

// What a tile-based GPU stores and loads: the 16-bit shadow map written and
// read once; a frame without effects, or with bloom only, goes straight to
// the screen (bloom from a quarter-size bright pass and its two blur passes);
// depth of field goes through the scene target and stores its depth.
TEST_F(PostProcess, TargetTrafficCountsOnlyWhatIsStored) {
  test::AddSun({45, 30, 0});
  test::AddMesh("Floor", test::BoxMesh({8, 0.1f, 12}), {test::ColorMaterial(lit_, {0.6f, 0.6f, 0.65f, 1})},
                {0, -0.85f, 4});
  test::AddMesh("Box", test::BoxMesh(Vec3(0.8f)), {test::ColorMaterial(lit_, {0.9f, 0.2f, 0.15f, 1})}, {0, 0, 1});
  const auto pixels = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
  Frame();
  const FrameCounters shadowed = Graphics::Current()->LastFrameCounters();
  RenderQuality unshadowed = RenderQuality::ForDeviceLevel(2);
  unshadowed.shadowMapSize = 0;
  RenderSettings::SetQuality(unshadowed);
  const uint64_t shadow = 1024ull * 1024ull * 2ull;
  // Depth of field: the prefilter and the composite each read the scene's
  // colour and depth. The scene's and the bloom's packed floats (R11F_G11F_B10F, which the
  // test drivers render to), the half-size effects' half floats, the screen's
  // 8-bit colour, the scene's 24-bit depth.
  const uint64_t quarter = static_cast<uint64_t>(width_ / 4) * static_cast<uint64_t>(height_ / 4) * 4;
  const uint64_t half = static_cast<uint64_t>(width_ / 2) * static_cast<uint64_t>(height_ / 2) * 8;
  struct Case {
    const char* name;
    bool bloom;
    bool depthOfField;
    uint64_t written;
    uint64_t read;
  };
  const Case cases[] = {
      {"no effect", false, false, pixels * 4, 0},
      {"bloom", true, false, pixels * 4 + 3 * quarter, 3 * quarter},
      {"depth of field", false, true, pixels * (4 + 4 + 4) + 3 * half, pixels * (4 + 4 + 4 + 4) + 3 * half},
  };
  for (const Case& c : cases) {
    volume_->settings.bloom = c.bloom;
    volume_->settings.depthOfField = c.depthOfField;
    Frame();
    const FrameCounters n = Graphics::Current()->LastFrameCounters();
    EXPECT_EQ(n.targetBytesWritten, c.written) << c.name;
    EXPECT_EQ(n.targetBytesRead, c.read) << c.name;
  }
  EXPECT_EQ(shadowed.targetBytesWritten - pixels * 4, shadow);
  EXPECT_EQ(shadowed.targetBytesRead, shadow);
}

// Drawn straight to the screen, surfaces that write an alpha below 1 (an
// opaque one with a faded colour, a blended one) leave the screen opaque:
// the host's view must not show through.
TEST_F(PostProcess, StraightFrameLeavesTheScreenOpaque) {
  test::AddMesh("Faded", test::BoxMesh(Vec3(0.8f)), {test::ColorMaterial(lit_, {0.9f, 0.2f, 0.15f, 0.3f})},
                {-0.6f, 0, 0});
  auto glass = test::ColorMaterial(lit_, {0.2f, 0.5f, 0.9f, 0.5f});
  glass->SetFloat("_Surface", 1.0f);
  test::AddMesh("Glass", test::BoxMesh(Vec3(0.8f)), {glass}, {0.6f, 0, 0});
  volume_->settings.bloom = true;
  volume_->settings.toneMapping = true;
  const Image img = Frame();
  int below = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) below += img.Pixel(x, y)[3] < 255 ? 1 : 0;
  }
  EXPECT_EQ(below, 0);
  EXPECT_GT(img.Pixel(88, 90)[0], img.Pixel(88, 90)[2]) << "the faded box is drawn";
}

// The two roads to the screen give one picture: straight (the main pass's
// output stage, bloom from the bright pass) and through the scene target (the
// composite's output stage, bloom from the prefilter), here taken by a depth
// of field that keeps everything in focus.
TEST_F(PostProcess, StraightFrameMatchesTheSceneTargetsFrame) {
  test::AddSun({45, 30, 0});
  test::AddMesh("Floor", test::BoxMesh({8, 0.1f, 12}), {test::ColorMaterial(lit_, {0.6f, 0.6f, 0.65f, 1})},
                {0, -0.85f, 4});
  auto glass = test::ColorMaterial(lit_, {0.2f, 0.5f, 0.9f, 0.5f});
  glass->SetFloat("_Surface", 1.0f);
  test::AddMesh("Glass", test::BoxMesh(Vec3(0.7f)), {glass}, {-0.7f, -0.3f, 0.5f});
  Glow({0.8f, -0.2f, 1.0f}, 3.0f, Vec3(0.5f));
  volume_->settings.focusDistance = 4.0f;
  volume_->settings.focusRange = 1000.0f;
  struct Case {
    const char* name;
    bool toneMapping;
    bool bloom;
  };
  for (const Case& c : {Case{"plain", false, false}, Case{"tone mapping", true, false},
                        Case{"bloom and tone mapping", true, true}}) {
    volume_->settings.toneMapping = c.toneMapping;
    volume_->settings.bloom = c.bloom;
    volume_->settings.depthOfField = false;
    const Image straight = Frame();
    volume_->settings.depthOfField = true;
    const Image through = Frame();
    const test::DiffStats d = test::Compare(straight, through, 24);
    EXPECT_LT(d.fractionOver, 0.01) << c.name;
    EXPECT_LT(d.meanAbs, 2.0) << c.name;
  }
}

TEST_F(PostProcess, HighLevelFrameMatchesItsGolden) {
  test::AddSun({45, 30, 0});
  auto floor = test::ColorMaterial(lit_, {0.6f, 0.6f, 0.65f, 1});
  test::AddMesh("Floor", test::BoxMesh({8, 0.1f, 12}), {floor}, {0, -0.85f, 4});
  auto red = test::ColorMaterial(lit_, {0.9f, 0.2f, 0.15f, 1});
  red->SetFloat("_Smoothness", 0.7f);
  test::AddMesh("Red", test::BoxMesh(Vec3(0.8f)), {red}, {-0.8f, -0.4f, 0.5f});
  Glow({1.0f, -0.3f, 1.5f}, 3.0f, Vec3(0.5f));
  test::AddMesh("Far", test::BoxMesh(Vec3(1.5f)), {test::ColorMaterial(lit_, {0.2f, 0.5f, 0.9f, 1})},
                {-1.5f, 0, 9});
  volume_->settings.bloom = true;
  volume_->settings.toneMapping = true;
  volume_->settings.depthOfField = true;
  volume_->settings.focusDistance = 4.5f;
  test::ExpectMatchesGolden(Frame(), "post_high_level");
}

}  // namespace
}  // namespace engine::render
