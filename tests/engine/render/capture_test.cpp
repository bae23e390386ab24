#include "engine/render/capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/player_loop.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

class Capture : public test::GlesTest {};

TEST_F(Capture, WritesTheFrameOfTheRequestAndCallsBackOnALaterFrame) {
  test::TempDir dir;
  test::AddCamera({0, 0, -3}, {0, 0, 0}, {1.0f, 0.5f, 0.0f, 1.0f});
  int calls = 0;
  bool ok = false;
  std::string written;
  ScreenCapture::Request(dir.File("shot.png"), [&](bool success, const std::string& path) {
    ++calls;
    ok = success;
    written = path;
  });
  EXPECT_EQ(ScreenCapture::Pending(), 1);
  EXPECT_EQ(calls, 0);
  // The frame is read back at its end and written on the worker; the callback
  // comes on the main thread at the end of a later frame.
  PlayerLoop::RunFrame();
  EXPECT_EQ(calls, 0);
  for (int i = 0; i < 5000 && calls == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PlayerLoop::RunFrame();
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(written, dir.File("shot.png"));
  EXPECT_EQ(ScreenCapture::Pending(), 0);
  Image img;
  ASSERT_TRUE(test::ReadPng(dir.File("shot.png"), img));
  EXPECT_EQ(img.width, width_);
  EXPECT_EQ(img.height, height_);
  // The camera's orange background, in sRGB as the screen shows it.
  const uint8_t* p = img.Pixel(width_ / 2, height_ / 2);
  EXPECT_NEAR(p[0], 255, 2);
  EXPECT_NEAR(p[1], 128, 3);
  EXPECT_NEAR(p[2], 0, 2);
}

// The screenshot reads the frame back raw (rows from the bottom, in the
// framebuffer's channel order) and the worker brings it into the usual layout:
// the picture must equal the frame read back the usual way, and a blue box in
// the upper left of a red background must stay there and stay blue.
TEST_F(Capture, TheRawReadBackBecomesTheSamePictureAsTheUsualOne) {
  test::TempDir dir;
  auto lit = test::ContentShader("SceneLitLux");
  test::AddCamera({0, 0, -4}, {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1.0f});
  test::AddSun({30, 20, 0});
  test::AddMesh("Box", test::BoxMesh({0.8f, 0.8f, 0.8f}), {test::ColorMaterial(lit, {0.1f, 0.2f, 0.9f, 1})},
                {-0.9f, 0.9f, 0});
  bool ok = false;
  ScreenCapture::Request(dir.File("shot.png"), [&](bool success, const std::string&) { ok = success; });
  PlayerLoop::RunFrame();
  Image usual;
  ASSERT_TRUE(Graphics::Current()->ReadBack(usual));
  ScreenCapture::Flush();
  ASSERT_TRUE(ok);
  Image shot;
  ASSERT_TRUE(test::ReadPng(dir.File("shot.png"), shot));
  const test::DiffStats diff = test::Compare(shot, usual, 0);
  ASSERT_TRUE(diff.sameSize);
  EXPECT_EQ(diff.maxAbs, 0);
  int boxTop = height_;
  int boxLeft = width_;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const uint8_t* p = shot.Pixel(x, y);
      if (p[2] > p[0]) {  // blue over red: the box
        boxTop = std::min(boxTop, y);
        boxLeft = std::min(boxLeft, x);
      }
    }
  }
  EXPECT_LT(boxTop, height_ / 2);
  EXPECT_LT(boxLeft, width_ / 2);
  const uint8_t* background = shot.Pixel(width_ - 2, height_ - 2);
  EXPECT_GT(background[0], 200);
  EXPECT_LT(background[2], 60);
}

TEST_F(Capture, AFailedWriteReportsFalseAndLeavesNothing) {
  test::TempDir dir;
  engine::test::LogCapture log;
  bool called = false;
  bool ok = true;
  ScreenCapture::Request(dir.File("no/such/folder/shot.png"), [&](bool success, const std::string&) {
    called = true;
    ok = success;
  });
  PlayerLoop::RunFrame();
  ScreenCapture::Flush();
  EXPECT_TRUE(called);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Contains("PNG not written"));
  EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(Capture, ShutdownFinishesRequestsStillWaiting) {
  test::TempDir dir;
  bool ok = false;
  ScreenCapture::Request(dir.File("late.png"), [&](bool success, const std::string&) { ok = success; });
  Graphics::Shutdown();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(std::filesystem::exists(dir.File("late.png")));
}

TEST(CaptureWithoutRenderer, FailsAtOnceWithAClearLine) {
  engine::test::LogCapture log;
  bool called = false;
  ScreenCapture::Request("/tmp/never.png", [&](bool success, const std::string&) { called = !success; });
  EXPECT_TRUE(called);
  EXPECT_TRUE(log.Contains("screenshot not taken: no renderer"));
}

// The worker hand-off without a GPU (also run under ThreadSanitizer).
TEST(CaptureThreadNullRenderer, WritesABlackFrameOnTheWorker) {
  test::TempDir dir;
  GraphicsConfig config;
  config.kind = RendererKind::Null;
  config.width = 64;
  config.height = 48;
  ASSERT_TRUE(Graphics::Init(config));
  bool ok = false;
  ScreenCapture::Request(dir.File("null.png"), [&](bool success, const std::string&) { ok = success; });
  PlayerLoop::RunFrame();
  ScreenCapture::Flush();
  Graphics::Shutdown();
  EXPECT_TRUE(ok);
  Image img;
  ASSERT_TRUE(test::ReadPng(dir.File("null.png"), img));
  EXPECT_EQ(img.width, 64);
  EXPECT_EQ(img.Pixel(10, 10)[0], 0);
}

}  // namespace
}  // namespace engine::render
