// The download paths driven through every network fault of a real HTTP
// server on 127.0.0.1 (fault_server.h): the scene description, the scene's
// bundle, an avatar's decoration bundle, and a texture (the creator's
// barcode). For each fault the module must log a clear
// error, keep running, and after the host's 1007 hold no bundle and no
// resource; after all faults the same path served whole must work.
//
// The table of outcomes is printed at the end (docs/RELIABILITY.md keeps it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/web_request.h"
#include "fault_server.h"
#include "running_module.h"

namespace tavo {
namespace {

struct Fault {
  const char* name;
  // One of these is in the error line that reports it.
  std::vector<std::string> expected;
};

const Fault kFaults[] = {
    {"404", {"404 Not Found"}},
    {"500", {"500 Internal Server Error"}},
    {"stall", {"Timeout was reached"}},
    {"drip", {"Timeout was reached"}},
    {"short", {"Transferred a partial file"}},
    {"reset", {"Failure when receiving data from the peer", "Server returned nothing", "Recv failure",
               "Connection reset"}},
    {"loop", {"Number of redirects hit maximum amount"}},
};

struct Outcome {
  std::string path;
  std::string fault;
  std::string seen;
  bool released = false;
};
std::vector<Outcome>& Outcomes() {
  static std::vector<Outcome> outcomes;
  return outcomes;
}

// The line without its prefix and with the server's address left out.
std::string Shortened(std::string line, const std::string& server) {
  for (size_t at = line.find(server); at != std::string::npos; at = line.find(server)) {
    const size_t end = line.find('/', at + server.size());
    line.replace(at, end - at, "<server>");
  }
  const std::string prefix = "E Tavo: LogError： ";
  if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
  return line.size() > 200 ? line.substr(0, 200) + "…" : line;
}

const char* kLoaded = R"({"messageType":2003,"content":"加载完成"})";

std::string LoadScene(const std::string& scene, const std::string& url, const std::string& barcode = {}) {
  return R"({"messageType":1000,"content":{"scene":")" + scene + R"(","url":")" + url +
         R"(","path":"","options":{"barcodeURL":")" + barcode +
         R"(","interfaceStyle":"dark","width":720,"height":1280,"deviceLevel":1}}})";
}

std::string Player(int type, const std::string& material, const std::string& decoration) {
  const std::string c = std::string(TAVO_CONTENT_DIR) + "/avatars/m02/";
  return R"({"messageType":)" + std::to_string(type) +
         R"(,"content":{"seatID":0,"id":"user_m02","name":"Kenji","gender":1,"assetURLs":[")" + c + R"(base/",")" + c +
         R"(hair/",")" + c + R"(face/"],"material":")" + material + R"(","decorationURL":")" + decoration + R"("}})";
}

// One download path: how to start it with the faulted server at `url`-making
// `make(fault, victim)`, and what tells it has ended.
struct Path {
  const char* name;
  const char* victim;  // the faulted file
  // Sends the messages that make the module fetch the victim through `folder`.
  std::function<void(test::RunningModule&, const std::string& folder)> start;
  // The path worked (for the final, whole run); `from`: its first log line.
  std::function<bool(test::RunningModule&, size_t from)> worked;
  const char* folderInContent;
};

// The resource is loaded and handed out.
bool Loaded(const std::string& name) {
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    if (r.name == name && r.state == "loaded" && r.refCount > 0) return true;
  }
  return false;
}

bool SentLoaded(test::RunningModule& m, size_t = 0) {
  return std::find(m.sent.begin(), m.sent.end(), kLoaded) != m.sent.end();
}

class FaultMatrix : public ::testing::TestWithParam<int> {
 protected:
  static void TearDownTestSuite() {
    std::printf("\n| path | fault | error line seen | released after 1007 |\n|---|---|---|---|\n");
    for (const Outcome& o : Outcomes()) {
      std::printf("| %s | %s | %s | %s |\n", o.path.c_str(), o.fault.c_str(), o.seen.c_str(),
                  o.released ? "yes" : "NO");
    }
  }
};

std::vector<Path> Paths() {
  auto sceneStart = [](const char* scene) {
    return [scene](test::RunningModule& m, const std::string& folder) { m.Send(LoadScene(scene, folder)); };
  };
  return {
      {"scene.json", "scene.json", sceneStart("chatroom"), SentLoaded, "scenes/garden/"},
      {"scene bundle", "chatroom_garden_01", sceneStart("chatroom"), SentLoaded, "scenes/garden/"},
      {"avatar decoration bundle", "cloth_gold",
       [](test::RunningModule& m, const std::string& folder) {
         m.sent.clear();
         m.Send(Player(1005, "", ""));
         m.Send(LoadScene("avatarplayer", ""));
         // The viewer's avatar in place: a clothes change before that has no
         // avatar to dress.
         m.RunUntil([&] { return SentLoaded(m) && m.SwitchIdle() && Loaded("m02_base") && Loaded("m02_cloth"); },
                    600);
         m.Frames(10);
         m.Send(Player(1010, "cloth_gold", folder));
       },
       [](test::RunningModule&, size_t) {
         for (const auto& r : ResourceMgr::Instance().GetStates()) {
           if (r.name == "cloth_gold" && r.refCount > 0) return true;
         }
         return false;
       },
       "decorations/gold/"},
      {"texture (creator barcode)", "face.png",
       [](test::RunningModule& m, const std::string& folder) {
         m.Send(LoadScene("Sapsule", "", folder + "face.png"));
       },
       [](test::RunningModule& m, size_t from) {
         for (const std::string& l : m.LogSince(from)) {
           if (l.find("barcodeURL") != std::string::npos && l.rfind("E ", 0) == 0) return false;
         }
         return SentLoaded(m);
       },
       "avatars/f01/face/UAsset/"},
  };
}

// The host's 1007; true when every record is gone after it.
bool Quit(test::RunningModule& module) {
  const bool released = module.QuitToApp();
  EXPECT_TRUE(released) << "still held after 1007: " << test::RunningModule::Held();
  return released;
}

TEST_P(FaultMatrix, EveryFaultIsReportedAndReleased) {
  const Path path = Paths()[static_cast<size_t>(GetParam())];
  test::FaultServer server(TAVO_CONTENT_DIR);
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  engine::io::WebRequestOptions quick;
  quick.connectTimeoutSeconds = 2;
  quick.lowSpeedBytesPerSecond = 1;
  quick.lowSpeedSeconds = 2;
  quick.totalTimeoutSeconds = 3;
  const engine::io::WebRequestOptions saved = engine::io::DefaultWebRequestOptions();
  engine::io::DefaultWebRequestOptions() = quick;
  AssetBundleManager::Instance().m_DownloadOptions = quick;

  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(std::string(path.name) + " / " + fault.name);
    const size_t from = module.LogSize();
    const int before = server.RequestsFor(path.victim);
    path.start(module, server.Url(fault.name, path.victim, path.folderInContent));
    std::string seen;
    // Ends on the network's time (the time-outs above), so bounded in seconds.
    module.RunUntilWithin(
        [&] {
          for (const std::string& line : module.LogSince(from)) {
            if (line.rfind("E ", 0) != 0) continue;  // error lines only
            for (const std::string& e : fault.expected) {
              if (line.find(e) != std::string::npos) seen = line;
            }
          }
          return !seen.empty();
        },
        20.0);
    EXPECT_GT(server.RequestsFor(path.victim), before) << "the faulted file was asked for";
    EXPECT_FALSE(seen.empty()) << "no error line names the fault; the log ends:\n" << module.Tail();
    const bool released = Quit(module);
    Outcomes().push_back({path.name, fault.name, Shortened(seen, server.Url("", "").substr(0, 22)), released});
  }

  // The module kept running: the same path served whole works.
  module.sent.clear();
  const size_t from = module.LogSize();
  path.start(module, server.Url("ok", path.victim, path.folderInContent));
  EXPECT_TRUE(module.RunUntilWithin([&] { return path.worked(module, from); }, 30.0))
      << test::RunningModule::Held() << "\nthe log ends:\n" << module.Tail();
  const bool released = Quit(module);
  Outcomes().push_back({path.name, "none (served whole)", "worked", released});
  engine::io::DefaultWebRequestOptions() = saved;
}

std::string CaseName(const ::testing::TestParamInfo<int>& info) {
  const char* names[] = {"SceneJson", "SceneBundle", "AvatarDecorationBundle", "Texture"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Paths, FaultMatrix, ::testing::Range(0, 4), CaseName);

}  // namespace
}  // namespace tavo
