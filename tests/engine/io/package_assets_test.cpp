// App packages that are archives (the APK on Android): asset names, the
// counted read of an asset reader, and the hand-over to whole-file reads and
// the bundle reader. Android's asset manager does not run here; the reader
// below serves the entries of an archive from memory, as it would.
#include "engine/io/package_assets.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "../bundle/bundle_test_support.h"
#include "engine/io/files.h"
#include "engine/ui/font.h"

namespace engine::io {
namespace {

TEST(PackageAssetName, EntriesBelowAssetsOnlyAndNothingThatLeavesThem) {
  struct Case {
    const char* entry;
    const char* name;  // nullptr: refused
  };
  const Case cases[] = {
      {"assets/Android/android", "Android/android"},
      {"assets/Android/chatroom_f_01_4", "Android/chatroom_f_01_4"},
      {"assets/fonts/DejaVuSans.ttf", "fonts/DejaVuSans.ttf"},
      {"assets/", nullptr},
      {"lib/arm64-v8a/libtavo.so", nullptr},
      {"Assets/Android/android", nullptr},
      {"assets/../classes.dex", nullptr},
      {"assets/Android/../../AndroidManifest.xml", nullptr},
      {"assets/./Android/android", nullptr},
      {"assets//Android/android", nullptr},
      {"assets/Android/", nullptr},
      {"assets/Android\\android", nullptr},
  };
  for (const Case& c : cases) {
    const auto name = PackageAssetName(c.entry);
    if (c.name == nullptr) {
      EXPECT_FALSE(name) << c.entry;
    } else {
      EXPECT_EQ(name.value_or("<refused>"), c.name) << c.entry;
    }
  }
  EXPECT_FALSE(PackageAssetName(std::string_view("assets/Android/a\0b", 18)));
}

TEST(ReadDeclaredLength, ReadsTheWholeAssetAndRefusesOneThatEndsEarlyOrFails) {
  test::TempDir dir;
  const std::string path = dir.Write("asset", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Small reads, as a streaming asset gives them.
  auto readFile = [fd](uint8_t* into, size_t size) -> int64_t { return ::read(fd, into, size < 3 ? size : 3); };

  auto whole = ReadDeclaredLength(10, readFile, "Android/asset");
  ASSERT_TRUE(whole) << whole.Error();
  EXPECT_EQ(*whole, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(ReadDeclaredLength(12, readFile, "Android/asset").Error(),
            "Android/asset: the asset ended after 10 of 12 bytes");
  ::close(fd);

  auto failing = [](uint8_t*, size_t) -> int64_t { return -1; };
  EXPECT_EQ(ReadDeclaredLength(4, failing, "Android/asset").Error(),
            "Android/asset: the asset reader failed after 0 bytes");

  // Lengths are checked before anything is allocated or read.
  int reads = 0;
  auto counting = [&reads](uint8_t*, size_t) -> int64_t { return ++reads, 0; };
  EXPECT_EQ(ReadDeclaredLength(-1, counting, "Android/asset").Error(),
            "Android/asset: the asset reader gives no length");
  EXPECT_EQ(ReadDeclaredLength(kMaxPackageAssetBytes + 1, counting, "Android/asset").Error(),
            "Android/asset: 1073741825 bytes, over the limit of 1073741824");
  EXPECT_EQ(reads, 0);

  auto empty = ReadDeclaredLength(0, counting, "Android/empty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// The entries of an archive package, served from memory.
class ArchiveAssets final : public PackageAssets {
 public:
  std::map<std::string, std::vector<uint8_t>> entries;

  Result<std::vector<uint8_t>> Read(const std::string& name) const override {
    auto it = entries.find(name);
    if (it == entries.end()) return Failure{name + ": no such asset in the app package"};
    return it->second;
  }
  bool Exists(const std::string& name) const override { return entries.count(name) != 0; }
};

class ArchivePackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto assets = std::make_shared<ArchiveAssets>();
    assets_ = assets.get();
    SetPackageAssets(std::move(assets));
  }
  void TearDown() override { SetPackageAssets(nullptr); }

  test::TempDir dir_;
  // A package this process cannot open itself, as the APK can be on a device:
  // its entries come through the installed reader.
  const std::string apk_ = dir_.path() + "/base.apk";
  const std::string prefix_ = "jar:file://" + apk_ + "!/";
  ArchiveAssets* assets_ = nullptr;
};

TEST_F(ArchivePackageTest, WholeFileReadsGoThroughTheReader) {
  assets_->entries["Android/scene.json"] = {'{', '}'};
  EXPECT_TRUE(IsPackageArchiveEntry(prefix_ + "assets/Android/scene.json"));
  EXPECT_TRUE(FileExists(prefix_ + "assets/Android/scene.json"));
  EXPECT_EQ(ReadAllText(prefix_ + "assets/Android/scene.json").ValueOr("<none>"), "{}");

  EXPECT_FALSE(FileExists(prefix_ + "assets/Android/missing"));
  EXPECT_EQ(ReadAllBytes(prefix_ + "assets/Android/missing").Error(),
            prefix_ + "assets/Android/missing: Android/missing: no such asset in the app package");

  // Outside assets/, or leaving it: not read, whatever the archive holds.
  assets_->entries["../classes.dex"] = {1};
  EXPECT_FALSE(IsPackageArchiveEntry(prefix_ + "assets/../classes.dex"));
  EXPECT_EQ(ReadAllBytes(prefix_ + "assets/../classes.dex").Error(),
            prefix_ + "assets/../classes.dex: not a local file");

  // Without a reader an archive package cannot be read.
  SetPackageAssets(nullptr);
  EXPECT_FALSE(IsPackageArchiveEntry(prefix_ + "assets/Android/scene.json"));
  EXPECT_FALSE(FileExists(prefix_ + "assets/Android/scene.json"));
}

TEST_F(ArchivePackageTest, BundlesOpenThroughTheReaderAtTheirOffset) {
  const test::SampleAssets sample = test::MakeSampleAssets();
  bundle::BundleWriter writer("avatarmaterial");
  ASSERT_TRUE(writer.Add(*sample.text, bundle::Compression::Zstd));
  assets_->entries["Android/avatarmaterial"] = writer.Finish();

  auto opened = AssetBundle::LoadFromFile(prefix_ + "assets/Android/avatarmaterial", 421);
  ASSERT_NE(opened, nullptr);
  auto text = opened->LoadAsset<TextAsset>(sample.text->Name());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), sample.text->text());
  opened->Unload(true);

  assets_->entries["Android/short"] = {1, 2, 3};
  EXPECT_EQ(AssetBundle::LoadFromFile(prefix_ + "assets/Android/short", 421), nullptr);
  EXPECT_EQ(AssetBundle::LoadFromFile(prefix_ + "assets/Android/missing", 421), nullptr);
}

TEST_F(ArchivePackageTest, FontsOpenThroughTheReader) {
  auto font = ReadAllBytes(TAVO_RENDER_LATIN_FONT);
  ASSERT_TRUE(font) << TAVO_RENDER_LATIN_FONT;
  assets_->entries["fonts/DejaVuSans.ttf"] = *font;
  auto loaded = ui::Font::Load(prefix_ + "assets/fonts/DejaVuSans.ttf");
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->HasGlyph(U'A'));
  EXPECT_EQ(ui::Font::Load(prefix_ + "assets/fonts/missing.ttf"), nullptr);
}

}  // namespace
}  // namespace engine::io
