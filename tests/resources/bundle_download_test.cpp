// Bundles fetched from a URL, served by a real HTTP server on 127.0.0.1:
// good downloads (with a dependency, and through the resource manager), a
// 404, a server that stalls past the time-out and one that cuts the body short.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "resources/resource_test_support.h"

namespace tavo {
namespace {

using BundlePtr = std::shared_ptr<engine::AssetBundle>;

// Serves bundle files: /good/<name> whole, /stall/<name> sends nothing after
// the headers until stopped, /short/<name> announces the whole length and
// closes after half of it; anything else is a 404.
class BundleServer {
 public:
  explicit BundleServer(std::map<std::string, std::vector<uint8_t>> files) : files_(std::move(files)) {
    server_.Get(R"(/good/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      const auto* bytes = Find(req.matches[1]);
      if (bytes == nullptr) {
        res.status = 404;
        return;
      }
      res.set_content(reinterpret_cast<const char*>(bytes->data()), bytes->size(),
                      "application/octet-stream");
    });
    server_.Get(R"(/stall/(\w+))", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream", [this](size_t, size_t, httplib::DataSink&) {
        for (int i = 0; i < 1000 && !stopping_; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
      });
    });
    server_.Get(R"(/short/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      const auto* bytes = Find(req.matches[1]);
      if (bytes == nullptr) {
        res.status = 404;
        return;
      }
      res.set_content_provider(bytes->size(), "application/octet-stream",
                               [bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;  // closes the connection
                                 sink.write(reinterpret_cast<const char*>(bytes->data()), bytes->size() / 2);
                                 return true;
                               });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BundleServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& route) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + route + "/";
  }

 private:
  const std::vector<uint8_t>* Find(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
  }

  std::map<std::string, std::vector<uint8_t>> files_;
  httplib::Server server_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  std::thread thread_;
};

class BundleDownloadTest : public test::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    content.WriteManifest({{"remote", {"shared"}}, {"shared", {}}});
    Reset();
    std::map<std::string, std::vector<uint8_t>> files;
    for (const char* name : {"remote", "shared"}) {
      files[name] = test::BundleContent::BundleBytes(name, test::BundleContent::StandardAssets(name));
    }
    server = std::make_unique<BundleServer>(std::move(files));
    AssetBundleManager::Instance().m_DownloadOptions.connectTimeoutSeconds = 5;
    AssetBundleManager::Instance().m_DownloadOptions.lowSpeedSeconds = 1;
  }
  void TearDown() override {
    LoaderTest::TearDown();
    server.reset();
    AssetBundleManager::Instance().m_DownloadOptions = {};
  }

  // Loads `name` from `folder` and waits for its callback.
  BundlePtr LoadAndWait(const std::string& name, const std::string& folder) {
    bool called = false;
    BundlePtr got;
    AssetBundleManager::Instance().LoadAsync(
        name, 8,
        [&](BundlePtr ab) {
          got = std::move(ab);
          called = true;
        },
        folder);
    EXPECT_TRUE(RunUntil([&] { return called; }, 20000)) << name;
    return got;
  }

  std::unique_ptr<BundleServer> server;
};

TEST_F(BundleDownloadTest, AGoodDownloadOpensTheBundleAndItsDependency) {
  const std::string folder = server->Url("good");
  BundlePtr remote = LoadAndWait("Remote", folder);
  ASSERT_NE(remote, nullptr);
  EXPECT_NE(remote->LoadAsset<engine::Shader>("remote_shader"), nullptr);
  ASSERT_TRUE(Bundle("shared"));
  EXPECT_TRUE(Bundle("shared")->open);
  EXPECT_EQ(OpenBundles(), 2u);
  AssetBundleManager::Instance().Unload("remote");
  RunFrames(1);
  EXPECT_TRUE(AssetBundleManager::Instance().GetStates().empty());
}

TEST_F(BundleDownloadTest, AResourceFromAUrlBundleIsInstantiated) {
  const std::string folder = server->Url("good");
  ResObject got;
  ResourceMgr::Instance().LoadResourceAsync(
      "remote", TypeInts::GameObject,
      FinishLoadObjectHandler::FromCallable([&](ResObject o, const ParamData*) { got = std::move(o); }), "",
      folder);
  ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(got); }, 20000));
  ASSERT_NE(got.gameObject(), nullptr);
  EXPECT_EQ(got.gameObject()->Name(), "remote");
}

// Every failed download ends as a failed load: the callback gets no bundle and
// the URL is named.
TEST_F(BundleDownloadTest, FailedDownloadsEndAsFailedLoads) {
  const struct {
    const char* route;
    const char* name;
    const char* reason;
  } cases[] = {
      {"good", "absent", "404"},
      {"stall", "remote", ""},
      {"short", "remote", ""},
  };
  for (const auto& c : cases) {
    Reset();
    test::LogCapture log;
    const std::string folder = server->Url(c.route);
    EXPECT_EQ(LoadAndWait(c.name, folder), nullptr) << c.route;
    EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadAssetbundle Fail :" + folder + c.name)) << c.route;
    EXPECT_TRUE(log.Contains("E Tavo: LogError： DoLoadedCallFun _webRequest Error ")) << c.route;
    EXPECT_TRUE(log.Contains(c.reason)) << c.route;
    EXPECT_FALSE(Bundle(c.name)->open) << c.route;
  }
  EXPECT_EQ(OpenBundles(), 0u);
}

}  // namespace
}  // namespace tavo
