#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "engine/assets/texture2d.h"
#include "engine/render/png_writer.h"

namespace engine {
namespace {

render::Image Gradient(int w, int h) {
  render::Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(img.ByteSize());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = 128;
      p[3] = static_cast<uint8_t>(x % 2 == 0 ? 255 : 64);
    }
  }
  return img;
}

std::vector<uint8_t> Png(const render::Image& img) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(render::EncodePng(img, out));
  return out;
}

std::vector<uint8_t> Jpeg(const render::Image& img) {
  tjhandle tj = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(tj, img.rgba.data(), img.width, 0, img.height, TJPF_RGBA, &buf, &size, TJSAMP_444, 95, 0), 0);
  std::vector<uint8_t> out(buf, buf + size);
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// A PNG whose header declares another size, with a valid header checksum.
std::vector<uint8_t> PngDeclaring(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
  // Signature (8), IHDR length (4), "IHDR" (4), width, height, ... , CRC after 13 data bytes.
  PutBE32(&png[16], w);
  PutBE32(&png[20], h);
  PutBE32(&png[29], Crc32(&png[12], 17));
  return png;
}

// A JPEG whose frame header declares another size (JPEG headers carry no checksum).
std::vector<uint8_t> JpegDeclaring(std::vector<uint8_t> jpg, uint16_t w, uint16_t h) {
  for (size_t i = 2; i + 9 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
      jpg[i + 5] = static_cast<uint8_t>(h >> 8);
      jpg[i + 6] = static_cast<uint8_t>(h);
      jpg[i + 7] = static_cast<uint8_t>(w >> 8);
      jpg[i + 8] = static_cast<uint8_t>(w);
      return jpg;
    }
  }
  ADD_FAILURE() << "no baseline frame header";
  return jpg;
}

TEST(TextureDecodeTest, PngDecodesExactly) {
  const render::Image img = Gradient(17, 9);
  Texture2D t("face");
  const Status loaded = t.LoadImage(Png(img));
  ASSERT_TRUE(loaded) << loaded.Error();
  EXPECT_EQ(t.width(), 17);
  EXPECT_EQ(t.height(), 9);
  EXPECT_EQ(t.pixels(), img.rgba);
}

TEST(TextureDecodeTest, JpegDecodesCloselyWithOpaqueAlpha) {
  const render::Image img = Gradient(32, 16);
  Texture2D t("body");
  const Status loaded = t.LoadImage(Jpeg(img));
  ASSERT_TRUE(loaded) << loaded.Error();
  ASSERT_EQ(t.width(), 32);
  ASSERT_EQ(t.height(), 16);
  int worst = 0;
  for (size_t i = 0; i < t.pixels().size(); ++i) {
    if (i % 4 == 3) {
      EXPECT_EQ(t.pixels()[i], 255);
      continue;
    }
    worst = std::max(worst, std::abs(int{t.pixels()[i]} - int{img.rgba[i]}));
  }
  EXPECT_LE(worst, 12);
}

TEST(TextureDecodeTest, BadImagesAreRefusedAndLeaveTheTextureAlone) {
  const render::Image small = Gradient(8, 8);
  const std::vector<uint8_t> png = Png(Gradient(100, 50));
  const std::vector<uint8_t> jpg = Jpeg(Gradient(64, 64));
  TextureLimits tight;
  tight.maxWidth = 64;
  tight.maxHeight = 64;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    TextureLimits limits;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"png wider than the limit", png, tight, "exceeds the limit"},
      {"png declaring 100000 x 100000", PngDeclaring(png, 100000, 100000), {}, "exceeds the limit"},
      {"jpeg declaring 60000 x 60000", JpegDeclaring(jpg, 60000, 60000), {}, "exceeds the limit"},
      {"png cut in half", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)), {}, "PNG:"},
      {"jpeg cut in half", std::vector<uint8_t>(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size() / 2)), {}, "JPEG:"},
      {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), {}, "PNG:"},
      {"not an image", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, {}, "not a PNG or JPEG image"},
      {"empty", {}, {}, "not a PNG or JPEG image"},
  };
  for (const Case& c : cases) {
    Texture2D t("t");
    ASSERT_TRUE(t.SetPixels(small.width, small.height, small.rgba));
    const std::string error = t.LoadImage(c.bytes, c.limits).Error();
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(t.width(), 8) << c.what;
    EXPECT_EQ(t.pixels(), small.rgba) << c.what;
  }
}

TEST(TextureDecodeTest, SetPixelsChecksSizes) {
  Texture2D t;
  EXPECT_FALSE(t.SetPixels(2, 2, std::vector<uint8_t>(15)));
  EXPECT_FALSE(t.SetPixels(0, 2, {}));
  EXPECT_TRUE(t.SetPixels(2, 2, std::vector<uint8_t>(16, 7)));
  EXPECT_EQ(t.Copy()->pixels(), t.pixels());
}

}  // namespace
}  // namespace engine
