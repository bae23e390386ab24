#include "engine/render/graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/player_loop.h"
#include "render_test_support.h"

namespace engine::render {
namespace {

using test::GlesTest;

TEST_F(GlesTest, HeadlessContextDrawsIntoAFrameOfTheAskedSize) {
  Renderer* r = Graphics::Current();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Name(), "gles");
  EXPECT_EQ(r->ScreenWidth(), 160);
  EXPECT_EQ(r->ScreenHeight(), 120);
  PlayerLoop::RunFrame();
  Image frame;
  ASSERT_TRUE(r->ReadBack(frame));
  EXPECT_EQ(frame.width, 160);
  EXPECT_EQ(frame.height, 120);
  EXPECT_EQ(frame.rgba.size(), 160u * 120u * 4u);
}

TEST(Graphics, NullRendererNeedsNoContextAndReadsBackBlack) {
  GraphicsConfig config;
  config.kind = RendererKind::Null;
  config.width = 32;
  config.height = 16;
  ASSERT_TRUE(Graphics::Init(config));
  Image frame;
  ASSERT_TRUE(Graphics::Current()->ReadBack(frame));
  EXPECT_EQ(Graphics::Current()->Name(), "null");
  EXPECT_EQ(frame.width, 32);
  EXPECT_EQ(frame.height, 16);
  EXPECT_EQ(frame.Pixel(5, 5)[0], 0);
  EXPECT_EQ(frame.Pixel(5, 5)[3], 255);
  Graphics::Shutdown();
  EXPECT_EQ(Graphics::Current(), nullptr);
}

TEST(Graphics, ResolutionIsClampedToTheScreenAndZeroMeansScreenSize) {
  GraphicsConfig config;
  config.kind = RendererKind::Null;
  config.width = 720;
  config.height = 1280;
  ASSERT_TRUE(Graphics::Init(config));
  Graphics::SetResolution(0, 0);
  EXPECT_EQ(Graphics::ResolutionWidth(), 720);
  EXPECT_EQ(Graphics::ResolutionHeight(), 1280);
  Graphics::SetResolution(360, 640);
  EXPECT_EQ(Graphics::ResolutionWidth(), 360);
  EXPECT_EQ(Graphics::ResolutionHeight(), 640);
  Graphics::SetResolution(1080, 1920);
  EXPECT_EQ(Graphics::ResolutionWidth(), 720);
  EXPECT_EQ(Graphics::ResolutionHeight(), 1280);
  Graphics::SetResolution(0, 0);
  Graphics::Shutdown();
}

// With no EGL implementation to be found, the OpenGL ES renderer refuses with a
// clear line and the null renderer still starts. Run in a fresh process: the
// EGL vendor library is chosen once per process.
TEST(GraphicsDeathTest, MissingEglGivesAClearErrorAndNullStillWorks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
        engine::test::LogCapture log;
        GraphicsConfig config;
        const bool gles = Graphics::Init(config);
        const bool said = log.Contains("E EGL: ") && log.Contains(" failed (EGL_") &&
                          log.Contains("use the null renderer (--render none)");
        config.kind = RendererKind::Null;
        const bool null_ok = Graphics::Init(config);
        std::exit(!gles && said && null_ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace engine::render
