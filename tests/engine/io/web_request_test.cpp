#include "engine/io/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../bundle/bundle_test_support.h"
#include "../core/test_support.h"
#include "engine/assets/texture_request.h"
#include "engine/io/download_cache.h"
#include "engine/render/png_writer.h"
#include "local_http_server.h"

namespace engine::io {
namespace {

class WebRequestTest : public test::EngineTest {
 protected:
  test::LocalHttpServer server;
};

TEST_F(WebRequestTest, OutcomesOfAGet) {
  WebRequestOptions quick;
  quick.lowSpeedSeconds = 1;
  quick.maxBodyBytes = 1024;
  quick.maxRedirects = 3;
  struct Case {
    const char* path;
    long status;
    const char* body;
    const char* error;  // empty: success
  };
  const Case cases[] = {
      {"/ok", 200, "hello", ""},
      {"/missing", 404, "", "HTTP/1.1 404 Not Found"},
      {"/stall", 0, "", "Timeout was reached"},
      {"/short", 200, "", "Transferred a partial file"},
      {"/big", 200, "", "body larger than 1024 bytes"},
      {"/big-chunked", 200, "", "body larger than 1024 bytes"},
      {"/loop", 302, "", "Number of redirects hit maximum amount"},
      {"/to-file", 302, "", "Unsupported protocol"},
  };
  for (const Case& c : cases) {
    const WebResponse r = HttpGet(server.Url(c.path), quick);
    EXPECT_EQ(r.responseCode, c.status) << c.path;
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), c.body) << c.path;
    if (*c.error == '\0') {
      EXPECT_TRUE(r.ok()) << c.path << ": " << r.error;
    } else {
      EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.path << ": " << r.error;
    }
  }
}

// A transfer waiting on a peer that sends nothing stops within its 100 ms
// check once cancelled: by its own flag or by cancelling every download,
// straight to the network or through the download cache.
TEST_F(WebRequestTest, ACancelledGetStopsWithinATenthOfASecond) {
  const std::filesystem::path cacheFolder = std::filesystem::temp_directory_path() / "tavo-cancel-cache";
  std::filesystem::remove_all(cacheFolder);
  for (const bool cached : {false, true}) {
    const Status configured = ConfigureDownloadCache({cached ? cacheFolder.string() : std::string()});
    ASSERT_TRUE(configured) << configured.Error();
    for (const bool all : {false, true}) {
      SCOPED_TRACE(std::string(cached ? "through the cache" : "straight") + (all ? ", every download" : ", its flag"));
      auto flag = std::make_shared<CancelFlag>();
      WebRequestOptions options;
      options.cancel = flag;
      WebResponse response;
      std::chrono::steady_clock::time_point ended;
      std::thread worker([&] {
        response = HttpGet(server.Url("/stall"), options);
        ended = std::chrono::steady_clock::now();
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const auto cancelled = std::chrono::steady_clock::now();
      if (all) {
        CancelAllDownloads();
      } else {
        flag->Cancel();
      }
      worker.join();
      const double ms = std::chrono::duration<double, std::milli>(ended - cancelled).count();
      EXPECT_LT(ms, 250.0) << "checked at least every 100 ms";
      EXPECT_NE(response.error.find(kDownloadCancelled), std::string::npos) << response.error;
      EXPECT_TRUE(response.body.empty());
    }
  }
  EXPECT_TRUE(ConfigureDownloadCache({}));
  std::filesystem::remove_all(cacheFolder);
}

TEST_F(WebRequestTest, FileUrlsAreLocalReads) {
  test::TempDir dir;
  const std::string path = dir.Write("face.png", {9, 8, 7});
  WebResponse r = HttpGet("file://" + path);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.responseCode, 200);
  EXPECT_EQ(r.body, (std::vector<uint8_t>{9, 8, 7}));
  r = HttpGet("file://" + dir.path() + "/none.png");
  EXPECT_EQ(r.responseCode, 404);
  EXPECT_NE(r.error.find("No such file or directory"), std::string::npos);
  WebRequestOptions tiny;
  tiny.maxBodyBytes = 2;
  EXPECT_EQ(HttpGet("file://" + path, tiny).error, "body larger than 2 bytes");
}

TEST_F(WebRequestTest, AsyncRequestIsDoneAfterTheHandOff) {
  auto request = WebRequest::Get(server.Url("/ok"));
  EXPECT_FALSE(request->isDone());
  request->WaitForCompletion();
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->response().responseCode, 200);
  EXPECT_EQ(std::string(request->response().body.begin(), request->response().body.end()), "hello");
}

TEST_F(WebRequestTest, BundlesDownloadAndOpen) {
  const test::SampleAssets s = test::MakeSampleAssets();
  server.served = test::WriteBundle("avatarmaterial", {s.material.get(), s.texture.get(), s.shader.get()});
  auto request = AssetBundleCreateRequest::LoadFromWebAsync(server.Url("/bytes"));
  auto bundle = request->assetBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->webError(), "");
  EXPECT_NE(bundle->LoadAsset<Material>("face_sss_m"), nullptr);
  bundle->Unload(true);

  test::LogCapture log;
  auto missing = AssetBundleCreateRequest::LoadFromWebAsync(server.Url("/nothing"));
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_EQ(missing->responseCode(), 404);
  EXPECT_EQ(missing->webError(), "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(log.Contains("E AssetBundle download " + server.Url("/nothing") + ": HTTP/1.1 404 Not Found"));

  server.served = {1, 2, 3, 4};
  auto foreign = AssetBundleCreateRequest::LoadFromWebAsync(server.Url("/bytes"));
  EXPECT_EQ(foreign->assetBundle(), nullptr);
  EXPECT_EQ(foreign->webError(), "");
  EXPECT_TRUE(log.Contains("not a bundle"));
}

}  // namespace
}  // namespace engine::io

namespace engine {
namespace {

class TextureRequestTest : public test::EngineTest {
 protected:
  test::LocalHttpServer server;
};

TEST_F(TextureRequestTest, DownloadsAndDecodesOffTheMainThread) {
  Texture2D source;
  source.SetPixels(2, 1, {255, 0, 0, 255, 0, 255, 0, 128});
  render::Image img{2, 1, source.pixels()};
  ASSERT_TRUE(render::EncodePng(img, server.served));
  auto request = TextureRequest::Get(server.Url("/bytes"));
  request->WaitForCompletion();
  ASSERT_TRUE(request->isDone());
  ASSERT_NE(request->texture(), nullptr) << request->error();
  EXPECT_EQ(request->texture()->Name(), "bytes");
  EXPECT_EQ(request->texture()->pixels(), source.pixels());
  EXPECT_EQ(request->responseCode(), 200);

  server.served = {'n', 'o', 'p', 'e'};
  auto garbage = TextureRequest::Get(server.Url("/bytes"));
  garbage->WaitForCompletion();
  EXPECT_EQ(garbage->texture(), nullptr);
  EXPECT_EQ(garbage->error(), "not a PNG or JPEG image");

  auto missing = TextureRequest::Get(server.Url("/absent.png"));
  missing->WaitForCompletion();
  EXPECT_EQ(missing->texture(), nullptr);
  EXPECT_EQ(missing->responseCode(), 404);
  EXPECT_EQ(missing->error(), "HTTP/1.1 404 Not Found");
}

}  // namespace
}  // namespace engine
