// App packages that are zip files (APKs), read in place on every platform:
// whole-file reads, existence, web-request reads and bundles through
// "jar:file://" + zip + "!/assets/..." locations, and the faults of a damaged
// package. The zips are written here with minizip's writer.
#include "engine/io/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../bundle/bundle_test_support.h"
#include "../core/test_support.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"

namespace engine::io {
namespace {

struct Member {
  std::string name;
  std::vector<uint8_t> bytes;
  bool deflate = false;
};

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

void WriteZip(const std::string& path, const std::vector<Member>& members) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Member& m : members) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    m.deflate ? Z_DEFLATED : 0, m.deflate ? Z_BEST_COMPRESSION : 0, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, m.bytes.data(), static_cast<unsigned>(m.bytes.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Sets, for the member `name`, the 4-byte size fields at `fields` (offsets in
// a central directory record; a local header holds the same fields 2 bytes
// earlier) to `size`, in its local header and its central directory record alike.
void SetSizeFields(std::vector<uint8_t>& zip, const std::string& name, std::initializer_list<size_t> fields,
                   uint32_t size) {
  const size_t end = zip.size() - 22;  // no archive comment: the end record is last
  ASSERT_EQ(U32(zip, end), 0x06054b50u);
  uint16_t count;
  std::memcpy(&count, zip.data() + end + 10, 2);
  size_t at = U32(zip, end + 16);
  for (uint16_t i = 0; i < count; ++i) {
    ASSERT_EQ(U32(zip, at), 0x02014b50u);
    uint16_t nameLength, extraLength, commentLength;
    std::memcpy(&nameLength, zip.data() + at + 28, 2);
    std::memcpy(&extraLength, zip.data() + at + 30, 2);
    std::memcpy(&commentLength, zip.data() + at + 32, 2);
    if (std::string(reinterpret_cast<const char*>(zip.data() + at + 46), nameLength) == name) {
      const size_t local = U32(zip, at + 42);
      for (size_t field : fields) {
        std::memcpy(zip.data() + at + field, &size, 4);
        std::memcpy(zip.data() + local + field - 2, &size, 4);
      }
      return;
    }
    at += 46u + nameLength + extraLength + commentLength;
  }
  FAIL() << name << " is not in the zip";
}

// Both sizes of a member (stored and inflated).
void DeclareSize(std::vector<uint8_t>& zip, const std::string& name, uint32_t size) {
  SetSizeFields(zip, name, {20, 24}, size);
}
// The inflated size of a member only.
void DeclareUncompressedSize(std::vector<uint8_t>& zip, const std::string& name, uint32_t size) {
  SetSizeFields(zip, name, {24}, size);
}

class ZipPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const test::SampleAssets sample = test::MakeSampleAssets();
    bundle::BundleWriter writer("avatarmaterial");
    ASSERT_TRUE(writer.Add(*sample.text, bundle::Compression::None));
    ASSERT_TRUE(writer.Add(*sample.mesh, bundle::Compression::Zstd));
    bundle_ = writer.Finish();
    text_ = sample.text->text();
    WriteZip(apk_, {{"AndroidManifest.xml", Bytes("<manifest/>"), true},
                    {"assets/index.json", Bytes(R"({"avatars":[]})")},
                    {"assets/Android/avatarmaterial", bundle_},
                    {"assets/scenes/garden/scene.json", Bytes(sceneJson_), true},
                    {"assets/Android/deflated", bundle_, true},
                    {"assets/Android/cut", std::vector<uint8_t>(bundle_.begin(), bundle_.end() - 8)},
                    {"assets/Android/after", std::vector<uint8_t>(64, 0xAB)}});
  }

  test::TempDir dir_;
  const std::string apk_ = dir_.path() + "/base.apk";
  const std::string root_ = "jar:file://" + apk_ + "!/";
  const std::string sceneJson_ = R"({"scene":"garden","text":")" + std::string(4000, 'x') + "\"}";
  std::vector<uint8_t> bundle_;
  std::string text_;
};

TEST_F(ZipPackageTest, EntriesUnderAssetsReadInPlaceOrInflated) {
  // A stored entry's bytes are those at its data offset in the file.
  const auto zip = FindPackageZipEntry(root_ + "assets/index.json");
  ASSERT_TRUE(zip && *zip) << zip.Error();
  const std::optional<PackageZipEntry>& found = *zip;
  const std::vector<uint8_t> file = ReadFile(apk_);
  ASSERT_LE(found->entry->dataOffset + found->entry->size, file.size());
  EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(found->entry->dataOffset),
                        file.begin() + static_cast<std::ptrdiff_t>(found->entry->dataOffset + found->entry->size)),
            R"({"avatars":[]})");

  // Both spellings of the location: as given, and with "file://" taken out by URL decoding.
  for (const std::string& root : {root_, "jar:" + apk_ + "!/"}) {
    EXPECT_EQ(ReadAllText(root + "assets/index.json").ValueOr("<none>"), R"({"avatars":[]})");
    EXPECT_EQ(ReadAllText(root + "assets/scenes/garden/scene.json").ValueOr("<none>"), sceneJson_);
    EXPECT_TRUE(FileExists(root + "assets/scenes/garden/scene.json"));
  }
  // Web requests (textures, scene descriptions) read package entries too.
  const WebResponse response = HttpGet(root_ + "assets/index.json", DefaultWebRequestOptions());
  EXPECT_TRUE(response.ok()) << response.error;
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), R"({"avatars":[]})");

  struct Refused {
    std::string entry;
    std::string error;
  };
  const Refused refused[] = {
      {"assets/missing.json", "assets/missing.json: no such entry in " + apk_},
      {"AndroidManifest.xml", "AndroidManifest.xml: not an entry under assets/ of the app package"},
      {"assets/../AndroidManifest.xml", "assets/../AndroidManifest.xml: not an entry under assets/ of the app package"},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(FileExists(root_ + r.entry)) << r.entry;
    EXPECT_EQ(ReadAllBytes(root_ + r.entry).Error(), root_ + r.entry + ": " + r.error) << r.entry;
  }
}

TEST_F(ZipPackageTest, StoredBundlesOpenInPlaceHeldWithinTheirEntry) {
  auto opened = AssetBundle::LoadFromFile(root_ + "assets/Android/avatarmaterial", 421);
  ASSERT_NE(opened, nullptr);
  auto text = opened->LoadAsset<TextAsset>(test::MakeSampleAssets().text->Name());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), text_);
  EXPECT_NE(opened->LoadAsset<Mesh>("head"), nullptr);
  opened->Unload(true);

  test::LogCapture log;
  // Deflated: refused, naming the entry and the fix.
  EXPECT_EQ(AssetBundle::LoadFromFile(root_ + "assets/Android/deflated", 421), nullptr);
  EXPECT_TRUE(log.Contains("assets/Android/deflated is deflated in the package: bundles are read in place, store "
                           "them uncompressed (zip -0)"))
      << testing::PrintToString(log.lines);
  // Cut short: the reads stop at the entry's end although the file goes on.
  auto cut = AssetBundle::LoadFromFile(root_ + "assets/Android/cut", 421);
  if (cut != nullptr) {
    EXPECT_EQ(cut->LoadAsset<TextAsset>(test::MakeSampleAssets().text->Name()), nullptr);
    cut->Unload(true);
  }
  EXPECT_TRUE(log.Contains("cut: truncated: the data area ends past the end of the data (" +
                           std::to_string(bundle_.size() - 8 - 421) + " bytes)"))
      << testing::PrintToString(log.lines);
  EXPECT_EQ(AssetBundle::LoadFromFile(root_ + "assets/Android/missing", 421), nullptr);
  EXPECT_TRUE(log.Contains("assets/Android/missing: no such entry in " + apk_));
}

TEST_F(ZipPackageTest, DamagedPackagesAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = ReadFile(apk_);
  std::string error;

  // Cut short: the central directory at the end is gone.
  const std::string truncated = dir_.Write("truncated.apk", {good.begin(), good.begin() + good.size() / 2});
  EXPECT_EQ(ReadAllBytes("jar:file://" + truncated + "!/assets/index.json").Error(),
            "jar:file://" + truncated + "!/assets/index.json: " + truncated +
                ": not a zip archive (no central directory: not a zip, or cut short)");

  // An entry declaring more bytes than the file holds after its data.
  std::vector<uint8_t> pastEnd = good;
  DeclareSize(pastEnd, "assets/Android/avatarmaterial", static_cast<uint32_t>(good.size()));
  const std::string oversized = dir_.Write("past-end.apk", pastEnd);
  const std::string bundle = "jar:file://" + oversized + "!/assets/Android/avatarmaterial";
  EXPECT_TRUE(FileExists(bundle));
  error = ReadAllBytes(bundle).Error();
  EXPECT_FALSE(error.empty());
  EXPECT_NE(error.find("assets/Android/avatarmaterial: its " + std::to_string(good.size()) + " bytes at "),
            std::string::npos)
      << error;
  EXPECT_NE(error.find(" run past the end of " + oversized + " (" + std::to_string(good.size()) + " bytes)"),
            std::string::npos)
      << error;
  test::LogCapture log;
  EXPECT_EQ(AssetBundle::LoadFromFile(bundle, 421), nullptr);
  EXPECT_TRUE(log.Contains("run past the end of " + oversized)) << testing::PrintToString(log.lines);

  // A deflated entry declaring more than its bytes can inflate to: refused before allocating.
  std::vector<uint8_t> bomb = good;
  DeclareUncompressedSize(bomb, "assets/scenes/garden/scene.json", 1u << 29);
  const std::string bombed = dir_.Write("bomb.apk", bomb);
  error = ReadAllBytes("jar:file://" + bombed + "!/assets/scenes/garden/scene.json").Error();
  EXPECT_FALSE(error.empty());
  EXPECT_NE(error.find("assets/scenes/garden/scene.json: declares 536870912 bytes from "), std::string::npos) << error;
  EXPECT_NE(error.find(" deflated bytes, more than deflate can give"), std::string::npos) << error;

  // Damaged bytes inside a stored entry: the CRC catches them.
  std::vector<uint8_t> flipped = good;
  const auto index = FindPackageZipEntry(root_ + "assets/index.json");
  ASSERT_TRUE(index && *index);
  flipped[(*index)->entry->dataOffset] ^= 0xFF;
  const std::string damaged = dir_.Write("damaged.apk", flipped);
  EXPECT_EQ(ReadAllBytes("jar:file://" + damaged + "!/assets/index.json").Error(),
            "jar:file://" + damaged +
                "!/assets/index.json: assets/index.json: CRC mismatch (the package is "
                "damaged)");
}

TEST_F(ZipPackageTest, APackageReplacedOnDiskIsReadAfresh) {
  EXPECT_EQ(ReadAllText(root_ + "assets/index.json").ValueOr("<none>"), R"({"avatars":[]})");
  WriteZip(apk_, {{"assets/index.json", Bytes(R"({"avatars":["m01"]})")}});
  EXPECT_EQ(ReadAllText(root_ + "assets/index.json").ValueOr("<none>"), R"({"avatars":["m01"]})");
  EXPECT_FALSE(FileExists(root_ + "assets/Android/avatarmaterial"));
}

TEST_F(ZipPackageTest, WorkersReadOnePackageAtOnce) {
  // Workers read package entries side by side while the package is opened and
  // replaced: every read gives one version's bytes whole, or a clear error.
  const std::string location = root_ + "assets/index.json";
  const std::vector<std::string> versions = {R"({"avatars":[]})", R"({"avatars":["m01","f01"]})"};
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const auto text = ReadAllText(location);
        if (text && std::find(versions.begin(), versions.end(), *text) == versions.end()) ++wrong;
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    const std::string next = dir_.path() + "/next.apk";
    WriteZip(next, {{"assets/index.json", Bytes(versions[round % 2])}});
    std::filesystem::rename(next, apk_);  // replaced whole, as an app update does
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(ReadAllText(location).ValueOr("<none>"), versions[1]);
}

}  // namespace
}  // namespace engine::io
