// The whole module on the built sample content, driven as a host drives it:
// messages through the send-message entry, face frames through the
// face-driving callback on a thread of their own, and every text the module
// sends recorded with the frame it was sent in.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/java/interop.h"
#include "engine/player_loop.h"
#include "engine/send_message.h"
#include "frame/DesktopTransport.h"
#include "frame/MessageClass.h"
#include "root/ModuleRuntime.h"

namespace tavo::test {

// The text the module sends when a scene has loaded.
inline const std::string kLoaded(OutgoingText::kLoadSceneFinish);

class ModuleRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerLoop::Quit();
    engine::Input::Reset();
    transport = DesktopTransport::Install();
    transport->SetRecorder([this](const HostCall& c) {
      if (c.kind == HostCall::Kind::Sent) sent.push_back({engine::Application::FrameCount(), c.text});
      if (onSent) onSent(c.text);
    });
    RuntimeSettings settings;
    settings.packagePath = (std::filesystem::path(TAVO_CONTENT_DIR) / "").string();
    ASSERT_TRUE(ModuleRuntime::Start(settings));
    RunFrames(1);
  }
  void TearDown() override {
    ModuleRuntime::Stop();
    engine::Input::Reset();
    engine::java::SetBackend(nullptr);
  }

  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) ModuleRuntime::RunFrame();
  }
  // Runs frames until `done`, letting the workers run between frames.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  void Send(const std::string& envelope) { engine::SendMessage("AppMessageHandler", "AppToTavo", envelope); }
  // One face frame from the host's tracker thread.
  bool DeliverFace(const std::string& user, std::vector<float> euler, std::vector<float> weights) {
    bool delivered = false;
    std::thread tracker([&] { delivered = transport->DeliverFace(user, std::move(euler), std::move(weights)); });
    tracker.join();
    return delivered;
  }

  static std::string Content(const std::string& relative) {
    return (std::filesystem::path(TAVO_CONTENT_DIR) / relative).string();
  }
  // 1005 for one of the sample avatars ("f01", "m02", ...) with a gender.
  static std::string PlayerSelfMessage(const std::string& avatar, int gender, const std::string& material = "",
                                const std::string& decorationURL = "") {
    std::string urls;
    for (const char* part : {"base", "hair", "face"}) {
      urls += (urls.empty() ? "\"" : ",\"") + Content("avatars/" + avatar + "/" + part + "/") + "\"";
    }
    return R"({"messageType":1005,"content":{"seatID":0,"id":"user_)" + avatar + R"(","name":"Me","gender":)" +
           std::to_string(gender) + R"(,"assetURLs":[)" + urls + R"(],"material":")" + material +
           R"(","decorationURL":")" + decorationURL + R"("}})";
  }
  static std::string LoadSceneMessage(const std::string& scene, const std::string& style,
                               const std::string& barcodeURL = "") {
    return R"({"messageType":1000,"content":{"scene":")" + scene + R"(","url":"","path":"","options":{"barcodeURL":")" +
           barcodeURL + R"(","interfaceStyle":")" + style + R"(","width":0,"height":0,"deviceLevel":2}}})";
  }
  // The frame a text was first sent in; -1 when it was not sent.
  int SentFrame(std::string_view text) const {
    for (const auto& [frame, t] : sent) {
      if (t == text) return frame;
    }
    return -1;
  }
  int SentCount(std::string_view text) const {
    int n = 0;
    for (const auto& s : sent) n += s.second == text ? 1 : 0;
    return n;
  }

  std::shared_ptr<DesktopTransport> transport;
  std::vector<std::pair<int, std::string>> sent;
  std::function<void(const std::string&)> onSent;
};

}  // namespace tavo::test
