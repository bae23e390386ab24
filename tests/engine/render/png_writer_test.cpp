#include "engine/render/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "render_test_support.h"

namespace engine::render {
namespace {

Image Gradient(int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(img.ByteSize());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<uint8_t>((x + y) & 0xFF);
      p[3] = static_cast<uint8_t>(255 - x);
    }
  }
  return img;
}

TEST(PngWriter, WrittenFileDecodesToTheSamePixels) {
  test::TempDir dir;
  const Image img = Gradient(37, 23);  // odd sizes: no row padding may creep in
  ASSERT_TRUE(WritePngFile(img, dir.File("a.png")));
  Image back;
  ASSERT_TRUE(test::ReadPng(dir.File("a.png"), back));
  EXPECT_EQ(back.width, 37);
  EXPECT_EQ(back.height, 23);
  EXPECT_EQ(back.rgba, img.rgba);
  // Nothing but the picture is left in the folder.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.png"});
}

TEST(PngWriter, FailedWriteLeavesNoFileAndKeepsTheOldOne) {
  test::TempDir dir;
  engine::test::LogCapture log;
  const Image img = Gradient(8, 8);
  // A folder that does not exist: nothing is created.
  EXPECT_FALSE(WritePngFile(img, dir.File("missing/b.png")));
  EXPECT_TRUE(log.Contains("PNG not written"));
  // The target is a non-empty folder: the rename fails, the folder stays, no temporary is left.
  std::filesystem::create_directories(dir.File("c.png/inner"));
  EXPECT_FALSE(WritePngFile(img, dir.File("c.png")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("c.png/inner")));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"c.png"});
}

TEST(PngWriter, EmptyOrInconsistentImagesAreRefused) {
  engine::test::LogCapture log;
  std::vector<uint8_t> out{1, 2, 3};
  Image empty;
  EXPECT_FALSE(EncodePng(empty, out));
  EXPECT_TRUE(out.empty());
  Image shortBuffer;
  shortBuffer.width = 4;
  shortBuffer.height = 4;
  shortBuffer.rgba.resize(10);
  EXPECT_FALSE(EncodePng(shortBuffer, out));
  EXPECT_TRUE(log.Contains("PNG encode failed"));
  // A raw read-back not yet in the usual layout would come out upside down.
  Image raw;
  raw.width = 2;
  raw.height = 2;
  raw.rgba.assign(raw.ByteSize(), 255);
  raw.rows = RowOrder::BottomFirst;
  EXPECT_FALSE(EncodePng(raw, out));
  EXPECT_TRUE(log.Contains("PNG encode failed: the image is a raw read-back, not top-first RGBA"));
  raw.MakeTopFirstRgba();
  EXPECT_TRUE(EncodePng(raw, out));
}

}  // namespace
}  // namespace engine::render
