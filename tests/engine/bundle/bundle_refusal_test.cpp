// Damaged, truncated and foreign files: each is refused with a clear error
// line, nothing crashes, and nothing half-loaded reaches the caller.
#include <gtest/gtest.h>

#include <functional>

#include "../core/test_support.h"
#include "bundle_test_support.h"

namespace engine {
namespace {

using test::BundleBytes;

// A bundle whose first entry (by name) is the mesh "a_mesh".
std::vector<uint8_t> SmallBundle(bundle::Compression compression = bundle::Compression::None) {
  Mesh mesh("a_mesh");
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.indices = {0, 1, 2};
  TextAsset text("b_text", "hello");
  return test::WriteBundle("small", {&mesh, &text}, compression);
}

class BundleRefusalTest : public test::EngineTest {};

struct OpenCase {
  const char* what;
  std::function<void(BundleBytes&)> damage;
  const char* expected;
};

TEST_F(BundleRefusalTest, DamagedFilesAreRefusedAtOpen) {
  const std::vector<OpenCase> cases = {
      {"empty file", [](BundleBytes& b) { b.bytes.clear(); }, "truncated"},
      {"inside the preamble", [](BundleBytes& b) { b.bytes.resize(100); }, "truncated"},
      {"preamble only", [](BundleBytes& b) { b.bytes.resize(421); }, "truncated"},
      {"half a header", [](BundleBytes& b) { b.bytes.resize(421 + 40); }, "truncated"},
      {"inside the table", [](BundleBytes& b) { b.bytes.resize(b.Table() + 5); }, "truncated"},
      {"inside the data", [](BundleBytes& b) { b.bytes.resize(b.bytes.size() - 3); }, "truncated"},
      {"wrong magic", [](BundleBytes& b) { b.bytes[421] = 'X'; }, "not a bundle (wrong magic)"},
      {"foreign file",
       [](BundleBytes& b) {
         b.bytes.assign(600, 0);
         const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
         std::copy(std::begin(png), std::end(png), b.bytes.begin() + 421);
       },
       "not a bundle (wrong magic)"},
      {"wrong version", [](BundleBytes& b) { b.Set<uint32_t>(BundleBytes::kVersion, 2); }, "unsupported version 2"},
      {"header bytes changed", [](BundleBytes& b) { b.Set<uint64_t>(BundleBytes::kDataSize, 5); },
       "corrupt header (checksum mismatch)"},
      {"table bytes changed", [](BundleBytes& b) { b.bytes[b.FirstEntry() + 2] ^= 1; },
       "corrupt table (checksum mismatch)"},
      {"huge entry count",
       [](BundleBytes& b) {
         b.Set<uint32_t>(BundleBytes::kEntryCount, 0x7FFFFFFF);
         b.Reseal();
       },
       "entry count 2147483647 exceeds the limit"},
      {"more entries than the table holds",
       [](BundleBytes& b) {
         b.Set<uint32_t>(BundleBytes::kEntryCount, 1000);
         b.Reseal();
       },
       "corrupt header (table of"},
      {"table offset overflows",
       [](BundleBytes& b) {
         b.Set<uint64_t>(BundleBytes::kTableOffset, UINT64_MAX - 8);
         b.Reseal();
       },
       "truncated: the table ends past the end"},
      {"data size overflows",
       [](BundleBytes& b) {
         b.Set<uint64_t>(BundleBytes::kDataSize, UINT64_MAX - 100);
         b.Reseal();
       },
       "truncated: the data area ends past the end"},
      {"entry offset past the end",
       [](BundleBytes& b) {
         b.Set<uint64_t>(b.EntryField(0), b.Get<uint64_t>(BundleBytes::kDataSize) + 1);
         b.Reseal();
       },
       "run past the data area"},
      {"entry size overflows",
       [](BundleBytes& b) {
         b.Set<uint64_t>(b.EntryField(0), 16);
         b.Set<uint64_t>(b.EntryField(1), UINT64_MAX - 8);
         b.Reseal();
       },
       "run past the data area"},
      {"uncompressed size disagrees",
       [](BundleBytes& b) {
         b.Set<uint64_t>(b.EntryField(2), b.Get<uint64_t>(b.EntryField(1)) + 1);
         b.Reseal();
       },
       "out of range"},
      {"unknown asset type",
       [](BundleBytes& b) {
         b.bytes[b.EntryField(0) - 4] = 200;
         b.Reseal();
       },
       "unknown asset type 200"},
  };
  const std::vector<uint8_t> good = SmallBundle();
  test::TempDir dir;
  for (const OpenCase& c : cases) {
    BundleBytes b(good);
    c.damage(b);
    const std::string path = dir.Write("bad", b.bytes);
    test::LogCapture log;
    EXPECT_EQ(AssetBundle::LoadFromFile(path, 421), nullptr) << c.what;
    ASSERT_EQ(log.lines.size(), 1u) << c.what;
    EXPECT_EQ(log.lines[0].rfind("E AssetBundle open " + path + ": ", 0), 0u) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.expected), std::string::npos) << c.what << ": " << log.lines[0];
    EXPECT_EQ(AssetBundle::LoadFromMemory(b.bytes), nullptr) << c.what;
  }
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

struct EntryCase {
  const char* what;
  bundle::Compression compression;
  std::function<void(BundleBytes&)> damage;
  const char* expected;
};

TEST_F(BundleRefusalTest, DamagedEntriesAreRefusedAtLoadAndTheRestStillLoads) {
  const std::vector<EntryCase> cases = {
      {"bad checksum", bundle::Compression::None, [](BundleBytes& b) { b.bytes[b.FirstEntryData() + 5] ^= 0x40; },
       "checksum mismatch"},
      {"huge declared vertex count", bundle::Compression::None,
       [](BundleBytes& b) {
         b.Set<uint32_t>(b.FirstEntryData(), 0xFFFFFFFF);
         b.ResealEntry();
         b.Reseal();
       },
       "vertices: count 4294967295 exceeds the data left"},
      {"index past the vertices", bundle::Compression::None,
       [](BundleBytes& b) {
         // vertex count, stream bits, 3 vertices, bind pose count, index count, then the first index.
         b.Set<uint32_t>(b.FirstEntryData() + 4 + 1 + 36 + 4 + 4, 7);
         b.ResealEntry();
         b.Reseal();
       },
       "index 7 past 3 vertices"},
      {"bad zstd frame", bundle::Compression::Zstd,
       [](BundleBytes& b) {
         b.bytes[b.FirstEntryData() + b.Get<uint64_t>(b.EntryField(1)) - 2] ^= 0xFF;
         b.ResealEntry();
         b.Reseal();
       },
       "zstd:"},
  };
  for (const EntryCase& c : cases) {
    BundleBytes b(SmallBundle(c.compression));
    c.damage(b);
    auto bundle = AssetBundle::LoadFromMemory(b.bytes);
    ASSERT_NE(bundle, nullptr) << c.what;
    test::LogCapture log;
    EXPECT_EQ(bundle->LoadAsset<Mesh>("a_mesh"), nullptr) << c.what;
    ASSERT_EQ(log.lines.size(), 1u) << c.what;
    EXPECT_EQ(log.lines[0].rfind("E AssetBundle 'small': load 'a_mesh' (mesh): ", 0), 0u) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.expected), std::string::npos) << c.what << ": " << log.lines[0];
    // Asked again it is refused again (nothing half-made was kept), and the
    // sound entry still loads.
    EXPECT_EQ(bundle->LoadAsset<Mesh>("a_mesh"), nullptr) << c.what;
    auto text = bundle->LoadAsset<TextAsset>("b_text");
    ASSERT_NE(text, nullptr) << c.what;
    EXPECT_EQ(text->text(), "hello");
    EXPECT_NE(bundle->Verify().Error().find(c.expected), std::string::npos) << c.what;
    bundle->Unload(true);
  }
}

TEST_F(BundleRefusalTest, AReferenceToADamagedEntryFailsTheReferrer) {
  const test::SampleAssets s = test::MakeSampleAssets();
  // Entries sort by name: "Skin_SSS" (the shader) comes first.
  BundleBytes b(test::WriteBundle("avatar", {s.shader.get(), s.material.get(), s.texture.get()}));
  b.bytes[b.FirstEntryData()] ^= 1;
  auto bundle = AssetBundle::LoadFromMemory(b.bytes);
  ASSERT_NE(bundle, nullptr);
  test::LogCapture log;
  EXPECT_EQ(bundle->LoadAsset<Material>("face_sss_m"), nullptr);
  EXPECT_TRUE(log.Contains("load 'face_sss_m' (material): referenced shader 'Skin_SSS' failed to load"));
  bundle->Unload(true);
}

TEST_F(BundleRefusalTest, EveryTruncationIsRefusedFromMemory) {
  const std::vector<uint8_t> good = SmallBundle();
  test::LogCapture log;
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_EQ(AssetBundle::LoadFromMemory(std::move(cut)), nullptr) << n;
  }
  EXPECT_EQ(log.lines.size(), good.size());
}

TEST_F(BundleRefusalTest, EveryCorruptByteOfAnEntryIsCaught) {
  const std::vector<uint8_t> good = SmallBundle(bundle::Compression::Zstd);
  const BundleBytes ref(good);
  test::LogCapture log;
  for (size_t at = ref.Data(); at < good.size(); ++at) {
    BundleBytes b(good);
    b.bytes[at] ^= 0x5A;
    auto bundle = AssetBundle::LoadFromMemory(b.bytes);
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(bundle->Verify()) << at;
    bundle->Unload(true);
  }
}

TEST_F(BundleRefusalTest, MissingFilesAndWebLocationsAreRefused) {
  test::LogCapture log;
  EXPECT_EQ(AssetBundle::LoadFromFile("/nonexistent/avatar", 421), nullptr);
  EXPECT_TRUE(log.Contains("E AssetBundle open /nonexistent/avatar: No such file or directory"));
  EXPECT_EQ(AssetBundle::LoadFromFile("https://example.com/avatar", 421), nullptr);
  EXPECT_TRUE(log.Contains("not a readable local file"));
  test::TempDir dir;
  const std::string path = dir.Write("short", SmallBundle());
  EXPECT_EQ(AssetBundle::LoadFromFile(path, 1u << 20), nullptr);
  EXPECT_TRUE(log.Contains("the bundle starts at 1048576"));
}

}  // namespace
}  // namespace engine
