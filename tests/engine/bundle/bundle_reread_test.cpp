// Texture pixels given back to the system and read again from their bundle
// file: only where the bundle is a mapped file, byte for byte, also after the
// bundle was closed with its assets kept.
#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "bundle_test_support.h"
#include "engine/bundle/bundle_format.h"

namespace engine {
namespace {

class TextureReread : public test::EngineTest {};

TEST_F(TextureReread, PixelsOfAMappedBundleFileAreFreedAndReadAgainExactly) {
  const test::SampleAssets s = test::MakeSampleAssets();
  const std::vector<uint8_t> original = s.texture->pixels();
  for (auto compression : {bundle::Compression::None, bundle::Compression::Zstd}) {
    SCOPED_TRACE(compression == bundle::Compression::None ? "uncompressed" : "zstd");
    const std::vector<uint8_t> bytes = test::WriteBundle("avatar", s.All(), compression);
    test::TempDir dir;
    auto bundle = AssetBundle::LoadFromFile(dir.Write("avatar", bytes), bundle::kPreambleSize);
    ASSERT_NE(bundle, nullptr);
    auto texture = bundle->LoadAsset<Texture2D>("face_tex");
    ASSERT_NE(texture, nullptr);
    const uint64_t version = texture->PixelsVersion();
    EXPECT_GE(Texture2D::ReleaseRereadablePixels(), original.size());
    EXPECT_EQ(texture->CpuBytes(), 0u);
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->pixels(), original);
    EXPECT_EQ(texture->PixelsVersion(), version) << "the same image, not a new one";
    // The bundle closed, its assets kept: the file is still read for them.
    bundle->Unload(false);
    Texture2D::ReleaseRereadablePixels();
    EXPECT_EQ(texture->pixels(), original);
    // A new image has no source: it stays.
    ASSERT_TRUE(texture->SetPixels(1, 1, {1, 2, 3, 4}));
    EXPECT_EQ(Texture2D::ReleaseRereadablePixels(), 0u);
    EXPECT_EQ(texture->CpuBytes(), 4u);
  }
}

TEST_F(TextureReread, TexturesFromMemoryBundlesOrCodeKeepTheirPixels) {
  const test::SampleAssets s = test::MakeSampleAssets();
  auto bundle = AssetBundle::LoadFromMemory(test::WriteBundle("avatar", s.All()));
  ASSERT_NE(bundle, nullptr);
  auto texture = bundle->LoadAsset<Texture2D>("face_tex");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Texture2D::ReleaseRereadablePixels(), 0u);
  EXPECT_EQ(texture->CpuBytes(), 24u);
  EXPECT_EQ(s.texture->CpuBytes(), 24u);
  bundle->Unload(true);
}

TEST_F(TextureReread, ASourceThatFailsLeavesABlankImageOfTheSameSizeAndSaysSo) {
  auto texture = std::make_shared<Texture2D>("lost");
  ASSERT_TRUE(texture->SetPixels(2, 2, std::vector<uint8_t>(16, 200)));
  texture->SetPixelSource([](std::vector<uint8_t>&) { return false; });
  EXPECT_EQ(Texture2D::ReleaseRereadablePixels(), 16u);
  test::LogCapture log;
  EXPECT_EQ(texture->pixels(), std::vector<uint8_t>(16, 0));
  EXPECT_TRUE(log.Contains("E Texture \"lost\": its pixels could not be read again"));
}

}  // namespace
}  // namespace engine
