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

#include <filesystem>
#include <memory>
#include <string>

#include "avatar/AvatarFolderFile.h"
#include "core/FileNames.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/io/files.h"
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
    std::string reason;
    EXPECT_FALSE(JoinAvatarFolderFile("/content/a/UAsset/", name, reason)) << name;
    EXPECT_FALSE(reason.empty()) << name;
  }
  std::string reason;
  EXPECT_EQ(JoinAvatarFolderFile("/content/a/UAsset/", "face.png", reason), "/content/a/UAsset/face.png");
  EXPECT_EQ(JoinAvatarFolderFile("/content/a/UAsset/", "skin/face.png", reason), "/content/a/UAsset/skin/face.png");
}

TEST(PathSafety, BundleNamesFromContentAndMessagesAreOneFileName) {
  for (const std::string& name : kEscapes) {
    EXPECT_FALSE(PlainFileNameProblem(name).empty()) << name;
    EXPECT_FALSE(BundleNameProblem(name).empty()) << name << " (scene.json)";
  }
  EXPECT_EQ(PlainFileNameProblem("chatroom_garden_01"), "");
  EXPECT_EQ(PlainFileNameProblem("cloth%5fgold"), "") << "an escape that decodes to a plain name is fine";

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
  std::string error;
  EXPECT_TRUE(engine::io::ReadAllBytes(scene, &error)) << error;
  for (const std::string& location : {kContent + "/scenes/garden/\0/../../etc/passwd"s, scene + "\0.txt"s,
                                      "file://"s + scene + "\0"s}) {
    EXPECT_FALSE(engine::io::ReadAllBytes(location, &error));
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

}  // namespace
}  // namespace tavo
