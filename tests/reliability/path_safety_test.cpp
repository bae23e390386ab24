// Every place where outside text becomes a path or URL, tried with "..",
// absolute paths, schemes and NUL bytes (docs/SECURITY.md lists the places
// and their checks):
//  - names from content files and host messages joined to a folder (texture
//    names of avatarParts.json; bundle names of avatarParts.json, scene.json
//    and the host's material) must stay one file inside the folder;
//  - folders and URLs the host gives are used as given (the host names its own
//    folders), but a NUL byte, which would make the system read a different
//    path than the one checked and logged, is refused, and web requests speak
//    http and https only, redirects included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "avatar/AvatarFolderFile.h"
#include "core/FileNames.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/io/files.h"
#include "engine/io/files_beneath.h"
#include "engine/io/web_request.h"
#include "engine/render/graphics.h"
#include "fault_server.h"
#include "running_module.h"
#include "scenes/SceneRes.h"

namespace tavo {
namespace {

using namespace std::string_literals;

const std::string kContent = TAVO_CONTENT_DIR;

// The four kinds of bad input, each in its plain and its percent-encoded form.
const std::string kEscapes[] = {
    "../f01_base", "..%2ff01_base", "a/../../f01_base", "/etc/passwd", "%2fetc%2fpasswd", "\\etc\\passwd",
    "file:///etc/passwd", "http://127.0.0.1:9/x", "C:x", "f01_base\0.png"s, "f01_base%00x",
};

TEST(PathSafety, TextureNamesOfAvatarPartsStayInTheirFolder) {
  for (const std::string& name : kEscapes) {
    const engine::Result<std::string> joined = JoinAvatarFolderFile("/content/a/UAsset/", name);
    EXPECT_FALSE(joined) << name;
    EXPECT_FALSE(joined.Error().empty()) << name;
  }
  EXPECT_EQ(JoinAvatarFolderFile("/content/a/UAsset/", "face.png").Value(), "/content/a/UAsset/face.png");
  EXPECT_EQ(JoinAvatarFolderFile("/content/a/UAsset/", "skin/face.png").Value(), "/content/a/UAsset/skin/face.png");
}

TEST(PathSafety, BundleNamesFromContentAndMessagesAreOneFileName) {
  for (const std::string& name : kEscapes) {
    const engine::Status plain = CheckPlainFileName(name);
    EXPECT_FALSE(plain) << name;
    EXPECT_FALSE(plain.Error().empty()) << name;
    EXPECT_FALSE(CheckBundleName(name)) << name << " (scene.json)";
  }
  EXPECT_TRUE(CheckPlainFileName("chatroom_garden_01"));
  EXPECT_TRUE(CheckPlainFileName("cloth%5fgold")) << "an escape that decodes to a plain name is fine";

  // Through the bundle manager, as an avatar part, a decoration or a scene
  // bundle is asked for: refused before any file or URL is touched.
  test::FaultServer server(kContent);
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  const std::string local = kContent + "/avatars/f01/base/UAsset/";
  for (const std::string& folder : {local, server.Url("ok", "*", "avatars/f01/base/UAsset/")}) {
    for (const std::string& name : kEscapes) {
      SCOPED_TRACE(folder + " + " + name);
      const size_t from = module.LogSize();
      int calls = 0;
      std::shared_ptr<engine::AssetBundle> got;
      AssetBundleManager::Instance().LoadAsync(name, 0, [&](std::shared_ptr<engine::AssetBundle> ab) {
        ++calls;
        got = std::move(ab);
      }, folder);
      module.Frames(2);
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(got, nullptr);
      bool logged = false;
      for (const std::string& l : module.LogSince(from)) logged = logged || l.find("LoadAssetbundle name error") != std::string::npos;
      EXPECT_TRUE(logged) << module.Tail(5);
    }
    EXPECT_TRUE(AssetBundleManager::Instance().GetStates().empty()) << test::RunningModule::Held();
  }
  EXPECT_EQ(server.RequestsFor("passwd") + server.RequestsFor("f01_base") + server.RequestsFor("x"), 0);
}

TEST(PathSafety, HostPathsWithANulByteAreRefusedAtTheFileAndWebLayer) {
  const std::string scene = kContent + "/scenes/garden/scene.json";
  const auto whole = engine::io::ReadAllBytes(scene);
  EXPECT_TRUE(whole) << whole.Error();
  for (const std::string& location : {kContent + "/scenes/garden/\0/../../etc/passwd"s, scene + "\0.txt"s,
                                      "file://"s + scene + "\0"s}) {
    const std::string error = engine::io::ReadAllBytes(location).Error();
    EXPECT_NE(error.find("the path holds a NUL byte"), std::string::npos) << error;
    EXPECT_FALSE(engine::io::FileExists(location));
    EXPECT_FALSE(engine::AssetBundle::LoadFromFile(location, 421));
  }
  test::FaultServer server(kContent);
  const engine::io::WebResponse r = engine::io::HttpGet(server.Url("ok", "*", "scenes/garden/scene.json\0x"s));
  EXPECT_EQ(r.error, "the URL holds a NUL byte");
  EXPECT_EQ(server.RequestsFor("scene.json"), 0);
}

TEST(PathSafety, WebRequestsSpeakHttpOnly) {
  for (const char* url : {"ftp://127.0.0.1:9/a", "gopher://127.0.0.1:9/a", "dict://127.0.0.1:9/a", "smb://127.0.0.1/a",
                          "scp://127.0.0.1/a", "ldap://127.0.0.1/a"}) {
    const engine::io::WebResponse r = engine::io::HttpGet(url);
    EXPECT_NE(r.error.find("Unsupported protocol"), std::string::npos) << url << ": " << r.error;
  }
}

TEST(PathSafety, HostMessagesWithANulByteInAPathChangeNothing) {
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  const std::string garden = kContent + "/scenes/garden/";
  // A scene folder, an avatar folder: the JSON escape \u0000 is a NUL byte.
  module.Send(R"({"messageType":1000,"content":{"scene":"chatroom","url":")" + garden + R"(\u0000/../","path":""}})");
  module.Frames(5);
  EXPECT_TRUE(module.SwitchIdle());
  bool refused = false;
  for (const std::string& l : module.LogSince(0)) refused = refused || l.find("the path holds a NUL byte") != std::string::npos;
  EXPECT_TRUE(refused) << module.Tail(10);
  EXPECT_EQ(test::RunningModule::OpenRecords(), 0u) << test::RunningModule::Held();
}

TEST(PathSafety, ScreenshotFolderWithANulByteWritesNothing) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavo-path-safety";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  engine::render::GraphicsConfig config;
  config.kind = engine::render::RendererKind::Null;
  config.width = 64;
  config.height = 64;
  ASSERT_TRUE(engine::render::Graphics::Init(config));
  // The folder text would end at the NUL: "<dir>/a" is what the system would see.
  module.Send(R"({"messageType":1011,"content":{"dir":")" + (dir / "a").string() + R"(\u0000/"}})");
  module.Frames(10);
  engine::render::Graphics::Shutdown();
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(dir, ec)) << "a file was written at the truncated path";
  for (const std::string& s : module.sent) EXPECT_EQ(s.find("2007"), std::string::npos) << s;
  std::filesystem::remove_all(dir);
}

// An avatar kit copied into a temporary folder, with links planted in it.
class LinkedAvatarKit {
 public:
  LinkedAvatarKit() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-links-XXXXXX").string();
    root_ = std::filesystem::path(mkdtemp(pattern.data()));
    std::filesystem::copy(kContent + "/avatars/f01", root_ / "kit", std::filesystem::copy_options::recursive);
    std::filesystem::create_directory(root_ / "outside");
  }
  ~LinkedAvatarKit() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path UAssetOf(const std::string& part) const { return root_ / "kit" / part / "UAsset"; }
  std::filesystem::path Outside() const { return root_ / "outside"; }
  void SetTextures(const std::string& face, const std::string& body) const {
    std::ofstream(UAssetOf("face") / "avatarParts.json")
        << R"({"szBoneName":"","szBoneBundleName":"","szHairName":"","szHairBundleName":"","szGlassesName":"",)"
        << R"("szGlassesBundleName":"","szClothName":"","szClothBundleName":"","szBodyTexture":")" << body
        << R"(","szFaceTexture":")" << face << R"("})";
  }
  std::string PlayerSelf() const {
    std::string urls;
    for (const char* part : {"base", "hair", "face"}) {
      urls += (urls.empty() ? "\"" : ",\"") + (root_ / "kit" / part).string() + "/\"";
    }
    return R"({"messageType":1005,"content":{"seatID":0,"id":"me","name":"Me","gender":2,"assetURLs":[)" + urls +
           R"(],"material":"","decorationURL":""}})";
  }

 private:
  std::filesystem::path root_;
};

// A kit whose folders hold links: "sub" to a folder outside, the hair bundle
// to a file outside, "inner" to a folder inside. Whatever leads outside is
// refused with a line naming it; the link that stays inside is followed.
TEST(PathSafety, LinksInsideContentFoldersDoNotLeadOutOfThem) {
  LinkedAvatarKit kit;
  std::filesystem::copy_file(kit.UAssetOf("face") / "face.png", kit.Outside() / "secret.png");
  std::filesystem::create_directory_symlink(kit.Outside(), kit.UAssetOf("face") / "sub");
  std::filesystem::create_directory(kit.UAssetOf("face") / "skin");
  std::filesystem::rename(kit.UAssetOf("face") / "body.png", kit.UAssetOf("face") / "skin" / "body.png");
  std::filesystem::create_directory_symlink("skin", kit.UAssetOf("face") / "inner");
  kit.SetTextures("sub/secret.png", "inner/body.png");
  std::filesystem::rename(kit.UAssetOf("hair") / "f01_hair", kit.Outside() / "f01_hair");
  std::filesystem::create_symlink(kit.Outside() / "f01_hair", kit.UAssetOf("hair") / "f01_hair");

  test::RunningModule module;
  ASSERT_TRUE(module.started());
  module.Send(kit.PlayerSelf());
  module.Send(R"({"messageType":1000,"content":{"scene":"avatarplayer","url":"","path":"","options":{"barcodeURL":"","interfaceStyle":"dark","width":0,"height":0,"deviceLevel":2}}})");
  const auto logged = [&](const std::string& a, const std::string& b) {
    for (const std::string& l : module.LogSince(0)) {
      if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    }
    return false;
  };
  const std::string escapes = ": leads outside its folder ";
  ASSERT_TRUE(module.RunUntil([&] { return logged("sub/secret.png", escapes) && logged("f01_hair", escapes); }, 600))
      << module.Tail(20);
  EXPECT_TRUE(logged("E ", "ChangeMainTexture Error:cannot read " + kit.UAssetOf("face").string() + "/sub/secret.png : " +
                               kit.UAssetOf("face").string() + "/sub/secret.png" + escapes));
  EXPECT_FALSE(logged("E ", "body.png")) << "the link inside the folder is followed";
  module.Frames(30);
  EXPECT_TRUE(module.QuitToApp()) << test::RunningModule::Held();
}

// The way a kernel without openat2 uses: the real path of what was opened,
// checked against the folder's.
TEST(PathSafety, BothWaysOfOpeningBeneathAFolderRefuseTheSameFiles) {
  LinkedAvatarKit kit;
  const std::string folder = kit.UAssetOf("face").string() + "/";
  std::ofstream(kit.Outside() / "secret.png") << "outside";
  std::filesystem::create_directory_symlink(kit.Outside(), kit.UAssetOf("face") / "sub");
  std::filesystem::create_symlink("../../../outside/secret.png", kit.UAssetOf("face") / "up.png");
  std::filesystem::create_symlink("face.png", kit.UAssetOf("face") / "same.png");
  std::filesystem::create_directory_symlink(".", kit.UAssetOf("face") / "here");
  const struct {
    const char* name;
    bool inside;
  } cases[] = {{"face.png", true}, {"same.png", true}, {"here/face.png", true}, {"sub/secret.png", false},
               {"up.png", false},  {"../../base/UAsset/f01_base", false}};
  for (engine::io::BeneathMode mode : {engine::io::BeneathMode::Openat2, engine::io::BeneathMode::RealPathCheck}) {
    if (mode == engine::io::BeneathMode::Openat2 && engine::io::CurrentBeneathMode() != mode) continue;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode == engine::io::BeneathMode::Openat2 ? " (openat2)" : " (real path)"));
      const engine::Result<int> fd = engine::io::OpenBeneath(folder, folder + c.name, mode);
      EXPECT_EQ(fd.Ok(), c.inside) << fd.Error();
      if (fd) close(*fd);
      if (!c.inside) {
        EXPECT_EQ(fd.Error(), folder + c.name + ": leads outside its folder " + folder);
      }
    }
  }
}

}  // namespace
}  // namespace tavo
