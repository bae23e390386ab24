// The render quality profile: resolution by device level, the scene shader's
// hand-out and shader level, the post-processing volumes.
#include <gtest/gtest.h>

#include "engine/render/graphics.h"
#include "engine/render/post_process.h"
#include "engine/render/render_settings.h"
#include "scenes/ProfileMgr.h"
#include "scenes/scene_test_support.h"

namespace tavo {
namespace {

namespace render = engine::render;

class ProfileMgrTest : public test::SceneFlowTest {
 protected:
  void SetUp() override {
    SceneFlowTest::SetUp();
    // No rooms are named because these tests load no scene; the bundle they wait for is the one of
    // the scene shader.
    WriteContent({});
  }
  static ProfileMgr& Profile() { return ProfileMgr::Instance(); }
  // References held on the scene shader. A resource without an entry counts as 0, so a released
  // shader can be compared like a held one.
  int32_t ShaderCount() const {
    auto r = Resource(std::string(ProfileMgr::kSceneShaderName));
    return r ? r->refCount : 0;
  }
};

// The height follows from the width and is rounded: 1080x1920 at 920 wide gives 1920 * 920 / 1080
// = 1635.6, so 1636. At 720 wide 1080x2340 gives exactly 1560. Level 7 is treated as 2 and level
// -3 as 0.
TEST_F(ProfileMgrTest, TheSceneIsDrawnAtTheDesignWidthOfTheLevelKeepingTheAspect) {
  struct Case {
    int32_t width, height, level;
    int32_t expectWidth, expectHeight, expectLevel;
  };
  const Case cases[] = {
      {1080, 1920, 2, 920, 1636, 2},  // high: 920 wide
      {1080, 2340, 0, 720, 1560, 0},  // low: 720 wide
      {1080, 2340, 1, 720, 1560, 1},
      {720, 1280, 2, 720, 1280, 2},   // narrower than the design width: as given
      {1440, 2560, 7, 920, 1636, 2},  // levels are clamped
      {1440, 2560, -3, 720, 1280, 0},
  };
  for (const Case& c : cases) {
    Profile().SetResolution(c.width, c.height, c.level);
    EXPECT_EQ(render::Graphics::ResolutionWidth(), c.expectWidth) << c.width << "x" << c.height << " " << c.level;
    EXPECT_EQ(render::Graphics::ResolutionHeight(), c.expectHeight) << c.width << "x" << c.height << " " << c.level;
    EXPECT_EQ(Profile().DeviceLevel(), c.expectLevel);
    EXPECT_EQ(render::RenderSettings::Quality().deviceLevel, c.expectLevel);
  }
  // No size: the level changes, the resolution stays.
  Profile().SetResolution(0, 0, 1);
  // These are the values left by the last table row, 1440x2560 at the lowest level.
  EXPECT_EQ(render::Graphics::ResolutionWidth(), 720);
  EXPECT_EQ(render::Graphics::ResolutionHeight(), 1280);
  EXPECT_EQ(Profile().DeviceLevel(), 1);

  Profile().OnRelease();
  EXPECT_EQ(Profile().DeviceLevel(), ProfileMgr::kDefaultDeviceLevel);
  EXPECT_EQ(render::Graphics::ResolutionWidth(), 0);
}

TEST_F(ProfileMgrTest, TheSceneShaderIsHeldOnceAndGetsTheShaderLevel) {
  Profile().SetResolution(1080, 1920, 1);
  Profile().InitProfile();
  Profile().InitProfile();  // still loading: no second request
  // The request is answered by a worker, so SceneShader() stays null until a later frame delivers
  // the result.
  ASSERT_TRUE(RunUntil([&] { return Profile().SceneShader() != nullptr; }));
  EXPECT_EQ(Profile().SceneShader()->Name(), "SceneLitLux");
  EXPECT_EQ(Profile().SceneShader()->maximumLOD, render::RenderQuality::ForDeviceLevel(1).shaderLevel);
  EXPECT_EQ(ShaderCount(), 1);

  Profile().InitProfile();  // held: applied again, not requested again
  // The frames give a second request, if one were made, time to raise the count.
  RunFrames(3);
  EXPECT_EQ(ShaderCount(), 1);

  Profile().SetResolution(1080, 1920, 0);
  // The new level reaches the shader already held, without another InitProfile.
  EXPECT_EQ(Profile().SceneShader()->maximumLOD, render::RenderQuality::ForDeviceLevel(0).shaderLevel);

  Profile().ReleaseSceneProfile();
  EXPECT_EQ(Profile().SceneShader(), nullptr);
  // The reference is returned at once, whereas the bundle needs more frames to go.
  EXPECT_EQ(ShaderCount(), 0);
  ASSERT_TRUE(RunUntil([&] { return !Bundle("scenelitlux"); }));
  EXPECT_EQ(Profile().DeviceLevel(), 0);  // the host's level stays
}

TEST_F(ProfileMgrTest, AShaderArrivingAfterTheReleaseIsGivenBack) {
  Profile().InitProfile();
  // Released before any frame has run, so the shader arrives when nobody wants it any more. It
  // must not be stored then, and its reference must not stay behind.
  Profile().ReleaseSceneProfile();
  ASSERT_TRUE(RunUntil([&] { return Bundle("scenelitlux").has_value(); }));
  ASSERT_TRUE(RunUntil([&] { return !Bundle("scenelitlux") && OpenBundles() == 0; }));
  EXPECT_EQ(Profile().SceneShader(), nullptr);
  EXPECT_EQ(ShaderCount(), 0);
}

TEST_F(ProfileMgrTest, TheLowLevelSwitchesTheScenesVolumesOffOtherLevelsLeaveThem) {
  auto* volume = engine::GameObject::Create("volume")->AddComponent<render::PostProcessVolume>();
  volume->settings.bloom = true;
  Profile().SetResolution(1080, 1920, 2);
  Profile().InitProfile();
  EXPECT_TRUE(volume->Enabled());
  EXPECT_TRUE(render::RenderSettings::Quality().Allowed(render::RenderSettings::ActivePostProcess()).bloom);

  // SetResolution sets the level and InitProfile then applies it to the volumes in the scene, so
  // the order matters.
  Profile().SetResolution(1080, 1920, 0);
  Profile().InitProfile();
  EXPECT_FALSE(volume->Enabled());
  EXPECT_FALSE(render::RenderSettings::ActivePostProcess().bloom);
  EXPECT_EQ(render::RenderSettings::Quality().shadowMapSize, 0);
}

TEST_F(ProfileMgrTest, TheSkinShaderFollowsTheLevel) {
  // A shader made in memory is enough, since only its maximumLOD is looked at. It takes the
  // current level when it is set and follows each later change made through SetResolution.
  auto skin = std::make_shared<engine::Shader>("Skin_SSS");
  Profile().SetResolution(1080, 1920, 1);
  Profile().SetSkinShader(skin);
  EXPECT_EQ(skin->maximumLOD, Profile().ShaderLevel());
  Profile().SetResolution(1080, 1920, 0);
  EXPECT_EQ(skin->maximumLOD, render::RenderQuality::ForDeviceLevel(0).shaderLevel);
  EXPECT_EQ(ProfileMgr::DesignWidth(2), 920);
  EXPECT_EQ(ProfileMgr::DesignWidth(1), 720);
}

}  // namespace
}  // namespace tavo
