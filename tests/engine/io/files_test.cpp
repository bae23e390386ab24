#include "engine/io/files.h"

#include <gtest/gtest.h>

#include "../bundle/bundle_test_support.h"
#include "engine/application.h"

namespace engine::io {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { old_ = Application::DataPath(); }
  void TearDown() override { Application::SetDataPath(old_); }
  test::TempDir dir;

 private:
  std::string old_;
};

TEST_F(FilesTest, WholeFilesAsBytesAndText) {
  const std::string path = dir.Write("config.json", {0xEF, 0xBB, 0xBF, '{', '}', 0xE5, 0xA4, 0xB4});
  auto bytes = ReadAllBytes(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 8u);
  auto text = ReadAllText(path);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "{}头");  // byte-order mark dropped
  EXPECT_EQ(ReadAllText("file://" + path).ValueOr(""), "{}头");

  const std::string empty = dir.Write("empty", {});
  ASSERT_TRUE(ReadAllBytes(empty));
  EXPECT_TRUE(ReadAllBytes(empty)->empty());

  EXPECT_EQ(ReadAllBytes(dir.path() + "/missing").Error(), dir.path() + "/missing: No such file or directory");
  EXPECT_EQ(ReadAllBytes(dir.path()).Error(), dir.path() + ": not a regular file");
  EXPECT_EQ(ReadAllBytes("https://example.com/a.json").Error(), "https://example.com/a.json: not a local file");
}

TEST_F(FilesTest, PackagePathsMapToTheDataFolderOnDesktop) {
  Application::SetDataPath(dir.path());
  std::filesystem::create_directories(dir.path() + "/assets/Android");
  dir.Write("assets/Android/avatarmaterial", {1, 2, 3});
  const std::string jar = PackageBundlePath("avatarmaterial");
  EXPECT_EQ(jar, "jar:file://" + dir.path() + "!/assets/Android/avatarmaterial");
  EXPECT_EQ(LocalPath(jar).value_or(""), dir.path() + "/assets/Android/avatarmaterial");
  EXPECT_TRUE(FileExists(jar));
  EXPECT_EQ(ReadAllBytes(jar).ValueOr(std::vector<uint8_t>{}), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(FileExists(PackageBundlePath("absent")));

  // A package that is an archive is not read here.
  const std::string apk = dir.Write("base.apk", {0});
  EXPECT_FALSE(LocalPath("jar:file://" + apk + "!/assets/Android/x"));
  EXPECT_FALSE(LocalPath("jar:file://" + dir.path()));  // no "!/"
}

TEST_F(FilesTest, LocationKinds) {
  EXPECT_EQ(LocalPath("file:///sdcard/UAsset/a").value_or(""), "/sdcard/UAsset/a");
  EXPECT_EQ(LocalPath("/sdcard/UAsset/a").value_or(""), "/sdcard/UAsset/a");
  EXPECT_FALSE(LocalPath("http://10.0.0.1/a"));
  EXPECT_TRUE(IsWebUrl("https://cdn/a"));
  EXPECT_FALSE(IsWebUrl("file:///a"));
}

}  // namespace
}  // namespace engine::io
