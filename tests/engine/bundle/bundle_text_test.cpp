// Text entries are read straight into the text asset's own buffer, checked
// piece by piece on the way: large ones must come out byte for byte, and a
// damaged byte in any piece (the first, a middle one, the short last one) must
// still fail the load, from a file as from memory.
#include <gtest/gtest.h>

#include <random>

#include "../core/test_support.h"
#include "bundle_test_support.h"

namespace engine {
namespace {

using test::BundleBytes;

// Not a whole number of pieces or pages, and large enough for its buffer's
// pages to be mapped ahead.
constexpr size_t kLargeText = (size_t{1} << 20) + 12345;

std::string RandomBytes(size_t n) {
  std::mt19937 rng(11);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

class BundleTextTest : public test::EngineTest {};

TEST_F(BundleTextTest, TextEntriesOfEverySizeComeOutWhole) {
  const std::string large = RandomBytes(kLargeText);
  for (size_t size : {size_t{0}, size_t{1}, (size_t{64} << 10) + 1, kLargeText}) {
    for (auto compression : {bundle::Compression::None, bundle::Compression::Zstd}) {
      SCOPED_TRACE(std::to_string(size) + (compression == bundle::Compression::None ? " uncompressed" : " zstd"));
      TextAsset text("blob", large.substr(0, size));
      const std::vector<uint8_t> bytes = test::WriteBundle("texts", {&text}, compression);
      test::TempDir dir;
      const std::string path = dir.Write("texts", bytes);
      for (auto bundle : {AssetBundle::LoadFromFile(path, bundle::kPreambleSize), AssetBundle::LoadFromMemory(bytes)}) {
        ASSERT_NE(bundle, nullptr);
        auto loaded = bundle->LoadAsset<TextAsset>("blob");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->bytes().size(), size);
        EXPECT_TRUE(loaded->bytes() == text.bytes());
        EXPECT_EQ(bundle->LoadAsset<TextAsset>("blob"), loaded);  // kept, not read again
        bundle->Unload(true);
      }
    }
  }
}

TEST_F(BundleTextTest, ADamagedByteInAnyPieceFailsTheLoad) {
  TextAsset text("blob", RandomBytes(kLargeText));
  const std::vector<uint8_t> good = test::WriteBundle("texts", {&text});
  const struct {
    const char* what;
    size_t at;
  } cases[] = {
      {"first byte", 0},
      {"a middle piece", (size_t{64} << 10) * 7 + 3},
      {"last byte", kLargeText - 1},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BundleBytes b(good);
    b.bytes[b.FirstEntryData() + c.at] ^= 0x10;
    const std::string path = dir.Write("bad", b.bytes);
    for (auto bundle : {AssetBundle::LoadFromFile(path, bundle::kPreambleSize), AssetBundle::LoadFromMemory(b.bytes)}) {
      ASSERT_NE(bundle, nullptr);
      test::LogCapture log;
      EXPECT_EQ(bundle->LoadAsset<TextAsset>("blob"), nullptr);
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_EQ(log.lines[0], "E AssetBundle 'texts': load 'blob' (text): checksum mismatch");
      // Nothing half-read was kept: asked again, it fails again.
      EXPECT_EQ(bundle->LoadAsset<TextAsset>("blob"), nullptr);
      EXPECT_EQ(log.lines.size(), 2u);
      bundle->Unload(true);
    }
  }
}

}  // namespace
}  // namespace engine
