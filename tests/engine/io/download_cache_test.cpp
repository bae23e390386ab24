#include "engine/io/download_cache.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "../../support/content_http_server.h"
#include "../bundle/bundle_test_support.h"
#include "../core/test_support.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/io/worker_pool.h"

namespace engine::io {
namespace {

namespace fs = std::filesystem;
using Resource = tavo::test::ContentHttpServer::Resource;

std::string Text(const WebResponse& r) { return std::string(r.body.begin(), r.body.end()); }

class DownloadCacheTest : public test::EngineTest {
 protected:
  void SetUp() override {
    test::EngineTest::SetUp();
    Use(uint64_t{256} << 20);
  }
  void TearDown() override {
    EXPECT_TRUE(ConfigureDownloadCache({}));
    test::EngineTest::TearDown();
  }
  void Use(uint64_t maxBytes) {
    const Status configured = ConfigureDownloadCache({folder.path() + "/cache", maxBytes});
    ASSERT_TRUE(configured) << configured.Error();
  }
  WebResponse Get(const std::string& path) { return HttpGet(server.Url(path)); }
  DownloadCacheStats Stats() { return ActiveDownloadCache()->Stats(); }
  std::vector<std::string> Files(std::string_view suffix) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path() + "/cache")) {
      const std::string name = e.path().filename().string();
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(name);
      }
    }
    return names;
  }
  std::vector<tavo::test::ContentHttpServer::Answered> Requests() {
    auto log = server.Log();
    server.ClearLog();
    return log;
  }

  test::TempDir folder;
  tavo::test::ContentHttpServer server;
};

TEST_F(DownloadCacheTest, AFreshEntryIsUsedWithoutARequestAndAStaleOneIsRevalidated) {
  server.Put("/fresh", {"fresh body", "max-age=3600"});
  server.Put("/stale", {"stale body", "max-age=0"});
  server.Put("/heuristic", {"old body", ""});  // modified long ago: fresh for a day by heuristic
  const std::pair<const char*, const char*> bodies[] = {
      {"/fresh", "fresh body"}, {"/stale", "stale body"}, {"/heuristic", "old body"}};
  for (const auto& [path, body] : bodies) EXPECT_EQ(Text(Get(path)), body) << path;
  EXPECT_EQ(Requests().size(), 3u);
  for (const auto& [path, body] : bodies) {
    const WebResponse again = Get(path);
    EXPECT_EQ(again.responseCode, 200) << path;
    EXPECT_EQ(Text(again), body) << path;
  }
  const auto log = Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/stale");
  EXPECT_TRUE(log[0].conditional);
  EXPECT_EQ(log[0].status, 304);
  const DownloadCacheStats s = Stats();
  EXPECT_EQ(s.entries, 3u);
  EXPECT_EQ(s.bytes, std::string("fresh bodystale bodyold body").size());
  EXPECT_EQ(s.misses, 3u);
  EXPECT_EQ(s.revalidations, 1u);
  EXPECT_EQ(s.hits, 2u);
}

TEST_F(DownloadCacheTest, NoStoreIsNeverStoredAChangedBodyReplacesAndRedirectsStoreTheFinalAnswer) {
  server.Put("/secret", {"secret", "no-store"});
  server.Put("/changing", {"first", "max-age=0"});
  server.Put("/old", {"", "", "/new"});
  server.Put("/new", {"moved here", "max-age=3600"});
  for (const char* path : {"/secret", "/changing", "/old"}) EXPECT_TRUE(Get(path).ok()) << path;
  Requests();

  EXPECT_EQ(Text(Get("/secret")), "secret");
  server.Put("/changing", {"second", "max-age=0"});
  EXPECT_EQ(Text(Get("/changing")), "second");
  EXPECT_EQ(Text(Get("/old")), "moved here");
  auto log = Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[0].conditional);  // nothing stored for "/secret"
  EXPECT_EQ(log[1].path, "/changing");
  EXPECT_TRUE(log[1].conditional);
  EXPECT_EQ(log[1].status, 200);

  // The new body is what is kept: asked again, it is confirmed.
  EXPECT_EQ(Text(Get("/changing")), "second");
  log = Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].status, 304);
  EXPECT_EQ(Files(".meta").size(), 2u);  // "/changing" and "/old"
  EXPECT_EQ(Files(".body").size(), 2u);
}

TEST_F(DownloadCacheTest, AServerThatCannotAnswerLeavesTheStaleCopyInUseWithAWarning) {
  server.Put("/flaky", {"kept", "max-age=0"});
  server.Put("/strict", {"strict", "max-age=0, must-revalidate"});
  server.Put("/gone", {"gone soon", "max-age=0"});
  for (const char* path : {"/flaky", "/strict", "/gone"}) EXPECT_TRUE(Get(path).ok()) << path;

  test::LogCapture capture;
  server.Put("/flaky", {"broken", "max-age=0", "", 503});
  EXPECT_EQ(Text(Get("/flaky")), "kept");
  Resource cut{"cut short in the middle", "max-age=0"};
  cut.cutShort = true;
  server.Put("/flaky", cut);
  EXPECT_EQ(Text(Get("/flaky")), "kept");
  server.Put("/gone", {"not found", "max-age=0", "", 404});
  EXPECT_FALSE(Get("/gone").ok());  // not a failure to answer: the entry is dropped
  server.Stop();
  const WebResponse offline = Get("/flaky");
  EXPECT_EQ(offline.responseCode, 200);
  EXPECT_EQ(Text(offline), "kept");
  const WebResponse strict = Get("/strict");
  EXPECT_FALSE(strict.ok());
  EXPECT_EQ(strict.responseCode, 0);
  EXPECT_FALSE(Get("/gone").ok());

  ASSERT_EQ(capture.lines.size(), 3u);
  for (const std::string& line : capture.lines) {
    EXPECT_EQ(line.rfind("W download cache: " + server.Url("/flaky") + " cannot be fetched (", 0), 0u) << line;
    EXPECT_NE(line.find("): the stored copy is used"), std::string::npos) << line;
  }
  EXPECT_NE(capture.lines[0].find("HTTP/1.1 503"), std::string::npos) << capture.lines[0];
  EXPECT_NE(capture.lines[1].find("Transferred a partial file"), std::string::npos) << capture.lines[1];
}

TEST_F(DownloadCacheTest, ADamagedBodyIsDeletedAndFetchedAgain) {
  server.Put("/data", {std::string(3000, 'd'), "max-age=3600"});
  ASSERT_TRUE(Get("/data").ok());
  const auto bodies = Files(".body");
  ASSERT_EQ(bodies.size(), 1u);
  {
    std::fstream f(folder.path() + "/cache/" + bodies[0], std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1500);
    f.put('X');
  }
  Requests();
  test::LogCapture capture;
  EXPECT_EQ(Text(Get("/data")), std::string(3000, 'd'));
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.lines[0],
            "W download cache: the stored copy of " + server.Url("/data") + " is damaged: it is fetched again");
  auto log = Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].conditional);
  EXPECT_EQ(Text(Get("/data")), std::string(3000, 'd'));
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Files(".body").size(), 1u);
}

TEST_F(DownloadCacheTest, TheSizeLimitEvictsTheLeastRecentlyUsed) {
  Use(2500);
  for (const char* path : {"/a", "/b", "/c"}) server.Put(path, {std::string(1000, path[1]), "max-age=3600"});
  // A body past the limit on its own is handed over, not kept.
  server.Put("/huge", {std::string(3000, 'h'), "max-age=3600"});
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  ASSERT_TRUE(Get("/a").ok());
  pause();
  ASSERT_TRUE(Get("/b").ok());
  pause();
  ASSERT_TRUE(Get("/a").ok());  // used again: "/b" is now the oldest
  pause();
  ASSERT_TRUE(Get("/c").ok());
  EXPECT_EQ(Text(Get("/huge")), std::string(3000, 'h'));
  EXPECT_EQ(Stats().entries, 2u);
  EXPECT_EQ(Stats().bytes, 2000u);
  Requests();
  for (const char* path : {"/a", "/c", "/b"}) EXPECT_EQ(Text(Get(path)), std::string(1000, path[1]));
  const auto log = Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/b");
}

TEST_F(DownloadCacheTest, WhatAKilledWriterLeftIsSweptAndNeverReadAsAnEntry) {
  server.Put("/kept", {"kept", "max-age=3600"});
  server.Put("/torn", {"torn", "max-age=3600"});
  ASSERT_TRUE(Get("/kept").ok());
  ASSERT_TRUE(Get("/torn").ok());
  // A record whose body went missing, a temporary file nobody holds, a body
  // without a record.
  const std::string cache = folder.path() + "/cache/";
  std::vector<std::string> bodies = Files(".body");
  ASSERT_EQ(bodies.size(), 2u);
  std::string tornKey;
  for (const auto& b : bodies) {
    // The record names its URL: the body of "/torn" goes.
    const std::string key = b.substr(0, b.find('.'));
    std::ifstream in(cache + key + ".meta");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.find("/torn") != std::string::npos) {
      tornKey = key;
      fs::remove(cache + b);
    }
  }
  ASSERT_FALSE(tornKey.empty());
  std::ofstream(cache + "tmp.999999.1") << "half a body";
  std::ofstream(cache + "0123456789abcdef0123456789abcdef.0011223344556677.body") << "orphan";

  ASSERT_TRUE(ConfigureDownloadCache({folder.path() + "/cache", uint64_t{256} << 20}));
  Requests();
  EXPECT_EQ(Text(Get("/kept")), "kept");
  EXPECT_EQ(Text(Get("/torn")), "torn");
  const auto log = Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/torn");
  EXPECT_FALSE(log[0].conditional);
  EXPECT_FALSE(fs::exists(cache + "tmp.999999.1"));
  EXPECT_FALSE(fs::exists(cache + "0123456789abcdef0123456789abcdef.0011223344556677.body"));
  EXPECT_EQ(Files(".body").size(), 2u);
  EXPECT_EQ(Files(".meta").size(), 2u);
}

TEST_F(DownloadCacheTest, AnUnusableFolderLeavesTheCacheOffAndDownloadsWorkWithoutIt) {
  std::ofstream(folder.path() + "/file") << "not a folder";
  const std::string error = ConfigureDownloadCache({folder.path() + "/file/cache", 1000}).Error();
  EXPECT_NE(error.find("cannot make the cache folder " + folder.path() + "/file/cache: "), std::string::npos)
      << error;
  EXPECT_EQ(ActiveDownloadCache(), nullptr);
  server.Put("/plain", {"plain", "max-age=3600"});
  EXPECT_EQ(Text(Get("/plain")), "plain");
  EXPECT_EQ(Text(Get("/plain")), "plain");
  EXPECT_EQ(Requests().size(), 2u);
}

constexpr int kUrls = 12;

std::string SharedBody(int i) { return std::string(2000 + 100 * i, static_cast<char>('a' + i)); }

// The other process of the test below: a cache of its own over the shared
// folder, with a small limit so that entries are evicted while the other
// process writes. Runs only when started by that test.
TEST(DownloadCacheChildProcess, FetchesEveryBodySixTimes) {
  const char* shared = std::getenv("TAVO_CACHE_CHILD");
  if (shared == nullptr) GTEST_SKIP() << "started by TwoProcessesSharingTheFolderLeaveOnlyWholeEntries";
  const std::string setting(shared);
  const std::string cacheFolder = setting.substr(0, setting.find('|'));
  const std::string url = setting.substr(setting.find('|') + 1);
  DownloadCache cache({cacheFolder, 15000});
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < kUrls; ++i) {
      EXPECT_EQ(Text(cache.Get(url + std::to_string(i), DefaultWebRequestOptions())), SharedBody(i));
    }
  }
}

TEST_F(DownloadCacheTest, TwoProcessesSharingTheFolderLeaveOnlyWholeEntries) {
  for (int i = 0; i < kUrls; ++i) {
    Resource r{SharedBody(i), "max-age=0"};
    r.noValidators = true;  // every use downloads and stores the body again
    server.Put("/r" + std::to_string(i), r);
  }
  const std::string cacheFolder = folder.path() + "/cache";
  // Each process is this test program again, running only the child's part.
  const std::string filter = "--gtest_filter=DownloadCacheChildProcess.FetchesEveryBodySixTimes";
  const std::string shared = "TAVO_CACHE_CHILD=" + cacheFolder + "|" + server.Url("/r");
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(const_cast<char*>(shared.c_str()));
  envp.push_back(nullptr);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char* const argv[] = {const_cast<char*>("download_cache_child"), const_cast<char*>(filter.c_str()), nullptr};
      execve("/proc/self/exe", argv, envp.data());
      _exit(127);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Every record names a whole body (its hash is checked when read: a torn
  // one would be refetched with a warning).
  test::LogCapture capture;
  server.Stop();
  size_t served = 0;
  for (int i = 0; i < kUrls; ++i) {
    const WebResponse r = Get("/r" + std::to_string(i));
    if (!r.ok()) continue;  // evicted
    ++served;
    EXPECT_EQ(Text(r), SharedBody(i));
  }
  EXPECT_GT(served, 0u);
  for (const std::string& line : capture.lines) EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
  for (const auto& e : fs::directory_iterator(cacheFolder)) {
    EXPECT_NE(e.path().filename().string().rfind("tmp.", 0), 0u) << e.path();
  }
  EXPECT_EQ(Files(".meta").size(), Files(".body").size());
  EXPECT_LE(Stats().bytes, 15000u);
}

TEST_F(DownloadCacheTest, ThreadsFetchConcurrentlyThroughOneCache) {
  Use(12000);
  for (int i = 0; i < kUrls; ++i) {
    Resource r{SharedBody(i), i % 2 == 0 ? "max-age=0" : "max-age=3600"};
    r.noValidators = i % 3 == 0;  // some are downloaded again on each use
    server.Put("/t" + std::to_string(i), r);
  }
  test::LogCapture capture;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < kUrls; ++i) {
          const int which = (i + t * 5) % kUrls;
          if (Text(HttpGet(server.Url("/t" + std::to_string(which)))) != SharedBody(which)) ++wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(capture.lines.empty()) << capture.lines.front();
  EXPECT_EQ(Files(".meta").size(), Files(".body").size());
  EXPECT_LE(Stats().bytes, 12000u);
  const DownloadCacheStats s = Stats();
  EXPECT_EQ(s.hits + s.revalidations + s.misses, 4u * 5u * kUrls);
}

TEST_F(DownloadCacheTest, ACachedBundleIsOpenedInPlaceFromItsCacheFile) {
  const test::SampleAssets assets = test::MakeSampleAssets();
  const std::vector<uint8_t> bytes = test::WriteBundle("cached", assets.All());
  server.Put("/cached", {std::string(bytes.begin(), bytes.end()), "max-age=3600"});
  const auto mappedFromCache = [&] {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
      if (line.find(folder.path() + "/cache/") != std::string::npos && line.find(".body") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  // A local bundle named by a file:// URL is opened as it is, not kept.
  const std::string local = folder.Write("local", bytes);
  auto fromFile = AssetBundleCreateRequest::LoadFromWebAsync("file://" + local);
  ASSERT_NE(fromFile->assetBundle(), nullptr);
  fromFile->assetBundle()->Unload(true);
  EXPECT_TRUE(Files(".meta").empty());
  for (int run = 0; run < 2; ++run) {
    auto request = AssetBundleCreateRequest::LoadFromWebAsync(server.Url("/cached"));
    std::shared_ptr<AssetBundle> bundle = request->assetBundle();
    ASSERT_NE(bundle, nullptr) << run;
    EXPECT_NE(bundle->LoadAsset<Shader>("Skin_SSS"), nullptr);
    EXPECT_TRUE(mappedFromCache()) << run;
    bundle->Unload(true);
    EXPECT_FALSE(mappedFromCache()) << run;
  }
  EXPECT_EQ(Requests().size(), 1u);
}

}  // namespace
}  // namespace engine::io
