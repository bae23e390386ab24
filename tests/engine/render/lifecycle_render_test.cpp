// The renderer through the app's lifecycle: surfaces that change size or go,
// off-screen pictures without a surface, a lost GL context and freed GPU
// objects, each drawing the same scene as before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/assets/mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/io/worker_pool.h"
#include "engine/player_loop.h"
#include "engine/render/camera_math.h"
#include "engine/render/capture.h"
#include "engine/render/graphics.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

class Lifecycle : public test::GlesTest {
 protected:
  Lifecycle() {
    width_ = 120;
    height_ = 160;
  }
  // A lit red box with a striped texture in front of the camera, so that a
  // picture needs meshes, programs, textures and frame targets on the GPU.
  void SetUp() override {
    test::GlesTest::SetUp();
    auto lit = test::ContentShader("SceneLitLux");
    test::AddCamera({0, 0, -3}, {0, 0, 0});
    test::AddSun({50, 30, 0});
    auto stripes = std::make_shared<Texture2D>("stripes");
    std::vector<uint8_t> px(16 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) px[(y * 16 + x) * 4 + 1] = (x / 4) % 2 == 0 ? 0 : 255;
    }
    ASSERT_TRUE(stripes->SetPixels(16, 16, std::move(px)));
    auto material = test::ColorMaterial(lit, {0.9f, 0.3f, 0.2f, 1});
    material->SetMainTexture(stripes);
    test::AddMesh("Box", test::BoxMesh({1.2f, 1.2f, 1.2f}), {material}, {0, 0, 0});
  }
  Image Frame() {
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    return img;
  }
  // A frame once the pixels being read again on workers are back.
  Image FrameAfterReads() {
    io::WaitForWorkers();
    io::Poll();
    return Frame();
  }
  static void ExpectSame(const Image& a, const Image& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const test::DiffStats d = test::Compare(a, b, 8);
    EXPECT_EQ(d.fractionOver, 0.0) << "largest difference " << d.maxAbs;
  }
};

TEST_F(Lifecycle, ANewSizeResizesTheFrameAndTheCameraAndBackDrawsTheSame) {
  const Image before = Frame();
  ASSERT_TRUE(Graphics::SetSurface(nullptr, 160, 120));
  Renderer* r = Graphics::Current();
  EXPECT_EQ(r->ScreenWidth(), 160);
  EXPECT_EQ(r->ScreenHeight(), 120);
  const Image wide = Frame();
  EXPECT_EQ(wide.width, 160);
  EXPECT_EQ(wide.height, 120);
  // The camera's aspect follows: the box stays square on the screen (as wide
  // as it is high around the centre).
  const auto redRun = [](const Image& img, bool across) {
    int n = 0;
    for (int i = 0; i < (across ? img.width : img.height); ++i) {
      const uint8_t* p = across ? img.Pixel(i, img.height / 2) : img.Pixel(img.width / 2, i);
      if (p[0] > p[2] + 60) ++n;
    }
    return n;
  };
  EXPECT_NEAR(redRun(wide, true), redRun(wide, false), 3);
  ASSERT_TRUE(Graphics::SetSurface(nullptr, 120, 160));
  ExpectSame(before, Frame());
}

TEST_F(Lifecycle, WithoutASurfaceFramesRunUndrawnAndAPictureIsDrawnOffscreen) {
  const Image before = Frame();
  Graphics::SurfaceLost();
  Renderer* r = Graphics::Current();
  EXPECT_FALSE(Graphics::HasSurface());
  // The size stays the last surface's: layout and touches keep it.
  EXPECT_EQ(r->ScreenWidth(), 120);
  EXPECT_EQ(r->ScreenHeight(), 160);
  PlayerLoop::RunFrame();
  Image off;
  ASSERT_TRUE(r->RenderOffscreen(off, Renderer::Layout::Usual));
  ExpectSame(before, off);
  EXPECT_FALSE(Graphics::HasSurface());
  ASSERT_TRUE(Graphics::SetSurface(nullptr, 120, 160));
  ExpectSame(before, Frame());
}

TEST_F(Lifecycle, ALostContextIsReplacedAndEverythingIsMadeAgain) {
  const Image before = Frame();
  const size_t gpu = Graphics::GpuBytes();
  EXPECT_GT(gpu, 0u);
  engine::test::LogCapture log;
  Graphics::LoseContext();
  ExpectSame(before, Frame());
  EXPECT_TRUE(log.Contains("W Graphics: the OpenGL ES context was lost"));
  EXPECT_EQ(Graphics::GpuBytes(), gpu);
  // Lost while the surface is gone: a new surface brings a new context.
  Graphics::SurfaceLost();
  Graphics::LoseContext();
  PlayerLoop::RunFrame();
  ASSERT_TRUE(Graphics::SetSurface(nullptr, 120, 160));
  ExpectSame(before, Frame());
  for (const auto& line : log.lines) EXPECT_NE(line[0], 'E') << line;
}

TEST_F(Lifecycle, FreedGpuObjectsCountNothingAndComeBackWhenDrawn) {
  const Image before = Frame();
  Graphics::SurfaceLost();
  Graphics::ReleaseGpuObjects();
  EXPECT_EQ(Graphics::GpuBytes(), 0u);
  PlayerLoop::RunFrame();
  EXPECT_EQ(Graphics::GpuBytes(), 0u) << "nothing is made while nothing is drawn";
  ASSERT_TRUE(Graphics::SetSurface(nullptr, 120, 160));
  ExpectSame(before, Frame());
  EXPECT_GT(Graphics::GpuBytes(), 0u);
}

// Released CPU pixels: the GPU copy keeps drawing; they are read again only
// when the texture is uploaded anew.
TEST_F(Lifecycle, ReleasedTexturePixelsAreReadAgainOnlyForANewUpload) {
  const Image before = Frame();
  auto material = GameObject::Find("Box")->GetComponent<MeshRenderer>()->sharedMaterials[0];
  auto stripes = material->mainTexture();
  const std::vector<uint8_t> pixels = stripes->pixels();
  std::atomic<int> reads = 0;
  stripes->SetPixelSource([&](std::vector<uint8_t>& rgba) {
    ++reads;
    rgba = pixels;
    return true;
  });
  EXPECT_EQ(Texture2D::ReleaseRereadablePixels(), pixels.size());
  ExpectSame(before, Frame());
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(stripes->CpuBytes(), 0u);
  Graphics::LoseContext();
  (void)Frame();
  ExpectSame(before, FrameAfterReads());
  EXPECT_EQ(reads, 1);
  stripes->SetPixelSource(nullptr);
}

// Once on the GPU, a texture that can be read again gives its CPU pixels
// back, one that cannot keeps them. A lost context or freed GPU objects read
// them again on a worker, one read however many frames wait for it; those
// frames draw the texture as white and the main thread never waits; the new
// upload draws the same picture as before.
TEST_F(Lifecycle, UploadedTexturesKeepTheirPixelsOnlyWhenTheyCannotBeReadAgain) {
  auto material = GameObject::Find("Box")->GetComponent<MeshRenderer>()->sharedMaterials[0];
  auto stripes = material->mainTexture();
  const std::vector<uint8_t> pixels = stripes->pixels();
  material->SetMainTexture(nullptr);
  const Image white = Frame();
  material->SetMainTexture(stripes);
  const Image before = Frame();
  EXPECT_EQ(stripes->CpuBytes(), pixels.size()) << "no source: kept";

  auto reread = std::make_shared<Texture2D>("stripes read again");
  ASSERT_TRUE(reread->SetPixels(16, 16, pixels));
  std::atomic<int> reads = 0;
  std::atomic<bool> onMainThread = false;
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  const std::thread::id main = std::this_thread::get_id();
  reread->SetPixelSource([&, open](std::vector<uint8_t>& rgba) {
    ++reads;
    if (std::this_thread::get_id() == main) onMainThread = true;
    open.wait_for(std::chrono::seconds(10));
    rgba = pixels;
    return true;
  });
  material->SetMainTexture(reread);
  ExpectSame(before, Frame());
  EXPECT_EQ(reread->CpuBytes(), 0u);
  EXPECT_EQ(reads, 0);
  ExpectSame(before, Frame());
  EXPECT_EQ(reads, 0) << "the GPU copy draws";

  Graphics::LoseContext();
  ExpectSame(white, Frame());
  ExpectSame(white, Frame());
  gate.set_value();
  ExpectSame(before, FrameAfterReads());
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(onMainThread);
  EXPECT_EQ(reread->CpuBytes(), 0u) << "given back again after the new upload";

  Graphics::SurfaceLost();
  Graphics::ReleaseGpuObjects();
  PlayerLoop::RunFrame();
  ASSERT_TRUE(Graphics::SetSurface(nullptr, 120, 160));
  ExpectSame(white, Frame());
  ExpectSame(before, FrameAfterReads());
  EXPECT_EQ(reads, 2);
  EXPECT_FALSE(onMainThread);
  EXPECT_EQ(Texture2D::ReleaseRereadablePixels(), 0u) << "nothing held";
  reread->SetPixelSource(nullptr);
}

TEST_F(Lifecycle, ASurfaceOfAnUnusableSizeIsRefusedAndTheOldOneStays) {
  engine::test::LogCapture log;
  EXPECT_FALSE(Graphics::SetSurface(nullptr, 0, 100));
  EXPECT_FALSE(Graphics::SetSurface(nullptr, 100, 9000));
  EXPECT_TRUE(log.Contains("E Graphics: the surface size must be 1 to 8192 pixels each way"));
  EXPECT_TRUE(Graphics::HasSurface());
  EXPECT_EQ(Frame().width, 120);
}

// Without a surface the host's captures write nothing (one warning until a
// surface returns) while the module's screenshots are drawn off-screen.
TEST_F(Lifecycle, CapturesWithoutASurfaceAreSkippedOrDrawnOffscreen) {
  test::TempDir dir;
  const Image before = Frame();
  Graphics::SurfaceLost();
  engine::test::LogCapture log;
  int skippedCalls = 0;
  bool shotOk = false;
  for (const char* name : {"skip1.png", "skip2.png"}) {
    ScreenCapture::Request(
        dir.File(name), [&](bool, const std::string&) { ++skippedCalls; }, ScreenCapture::WithoutSurface::Skip);
    PlayerLoop::RunFrame();
  }
  ScreenCapture::Request(dir.File("shot.png"), [&](bool ok, const std::string&) { shotOk = ok; });
  PlayerLoop::RunFrame();
  ScreenCapture::Flush();
  EXPECT_TRUE(shotOk);
  EXPECT_EQ(skippedCalls, 0);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"shot.png"});
  int warnings = 0;
  for (const auto& line : log.lines) warnings += line.rfind("W capture not written: there is no surface", 0) == 0;
  EXPECT_EQ(warnings, 1);
  Image shot;
  ASSERT_TRUE(test::ReadPng(dir.File("shot.png"), shot));
  ExpectSame(before, shot);
  // Gone again after a surface came back: warned again.
  ASSERT_TRUE(Graphics::SetSurface(nullptr, 120, 160));
  PlayerLoop::RunFrame();
  Graphics::SurfaceLost();
  ScreenCapture::Request(dir.File("skip3.png"), nullptr, ScreenCapture::WithoutSurface::Skip);
  PlayerLoop::RunFrame();
  warnings = 0;
  for (const auto& line : log.lines) warnings += line.rfind("W capture not written: there is no surface", 0) == 0;
  EXPECT_EQ(warnings, 2);
}

}  // namespace
}  // namespace engine::render
