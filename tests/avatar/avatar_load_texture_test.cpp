// Avatar::LoadTexture against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "avatar/Avatar.h"
#include "avatar_fixture.h"
#include "engine/assets/instantiate.h"
#include "engine/render/png_writer.h"
#include "support/module_test.h"

namespace tavo {
namespace {

// LoadTexture returns a routine that a component has to start, and this empty component exists to
// do that.
class RoutineHost final : public engine::Component {
  ENGINE_COMPONENT(RoutineHost)
};

// Serves one valid image and one broken one from its own thread. The image is encoded before the
// thread starts and not changed afterwards, so the handlers can read it without a lock.
class ImageServer {
 public:
  ImageServer() {
    engine::render::Image image;
    image.width = 2;
    image.height = 3;
    // 2 x 3 pixels with 4 bytes each make 24 bytes.
    image.rgba.assign(24, 120);
    EXPECT_TRUE(engine::render::EncodePng(image, png_));
    server_.Get("/face.png", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(reinterpret_cast<const char*>(png_.data()), png_.size(), "image/png");
    });
    server_.Get("/junk.png", [](const httplib::Request&, httplib::Response& res) {
      // Sent as a successful PNG response, so the failure comes from decoding and not from HTTP.
      res.set_content("not a png", "image/png");
    });
    // Binding before the thread starts fixes the port early, so Url is valid once the constructor
    // is done.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ImageServer() {
    // Stopping makes the listen call return; joining first would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  std::vector<uint8_t> png_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class AvatarLoadTextureTest : public test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    kit = test::MakeAvatarKit();
    model = engine::Instantiate(*kit.base);
    // Set directly, without LoadModel, so progress starts at 0 and only LoadTexture can change it.
    avatar._baseModel = model;
    host = engine::GameObject::Create("host")->AddComponent<RoutineHost>();
  }
  void TearDown() override {
    avatar._baseModel.Reset();
    ModuleTest::TearDown();
  }
  // Runs the routine to its end.
  void Run(const std::string& url, const std::string& part, const std::string& material) {
    host->StartRoutine(avatar.LoadTexture(url, part, material));
    for (int i = 0; i < 2000 && engine::PlayerLoop::RoutineCount() > 0; ++i) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The count covers all routines of the player loop. A failure here leaves Run but not the
    // calling test.
    ASSERT_EQ(engine::PlayerLoop::RoutineCount(), 0);
  }

  ImageServer server;
  test::AvatarKit kit;
  engine::GameObject* model = nullptr;
  RoutineHost* host = nullptr;
  Avatar avatar;
};

TEST_F(AvatarLoadTextureTest, PutsTheDownloadOnTheNamedMaterialAndCountsAStep) {
  Run(server.Url("/face.png"), "head", "face_sss_m");
  auto* head = model->transform()->Find("head")->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
  const auto texture = head->materials()[0]->mainTexture();
  ASSERT_TRUE(texture);
  // Width and height differ, so swapped dimensions would be noticed.
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->height(), 3);
  // The second material must stay untouched, as only the named one is a target.
  EXPECT_EQ(head->materials()[1]->mainTexture(), nullptr);
  EXPECT_EQ(avatar._progress, 1);
}

TEST_F(AvatarLoadTextureTest, FailuresAreLoggedAndCountNothing) {
  test::LogCapture log;
  Run(server.Url("/missing.png"), "head", "face_sss_m");
  // No handler exists for this path, so the server answers 404 and the status line is what gets
  // logged.
  EXPECT_TRUE(log.Contains("E Tavo: LogError： HTTP/1.1 404 Not Found")) << (log.lines.empty() ? "" : log.lines[0]);
  Run(server.Url("/junk.png"), "head", "face_sss_m");
  EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadTexture Error "));
  EXPECT_EQ(avatar._progress, 0);
  // Without a base model the image has nowhere to go.
  avatar._baseModel.Reset();
  // The download itself succeeds here, but a step counts only when the texture is applied.
  Run(server.Url("/face.png"), "head", "face_sss_m");
  EXPECT_EQ(avatar._progress, 0);
}

}  // namespace
}  // namespace tavo
