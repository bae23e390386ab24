// The chat room tests run the whole module on the built sample content, as a
// host does: the first scene, the host messages through the send-message
// entry, the desktop transport recording what the module sends, a null
// renderer (screenshots read back its black frame). Each frame hands the
// workers' results (file reads, screenshot writes) over before the next, so
// runs repeat exactly.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "chatroom/ChatRoomMgr.h"
#include "chatroom/PlayerTitle.h"
#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/io/worker_pool.h"
#include "engine/java/interop.h"
#include "engine/player_loop.h"
#include "engine/render/capture.h"
#include "engine/render/graphics.h"
#include "engine/send_message.h"
#include "frame/ClientLog.h"
#include "frame/DesktopTransport.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "root/ModuleRuntime.h"
#include "scenes/SceneMgr.h"
#include "support/module_test.h"

namespace tavo::test {

namespace fs = std::filesystem;

// One avatar of the sample content's index.json.
struct SampleAvatar {
  std::string id;
  std::string name;
  int gender = 0;
  std::vector<std::string> urls;  // absolute, each ending with "/"
};

class ChatRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerLoop::Quit();
    root = fs::path(TAVO_CONTENT_DIR);
    std::ifstream in(root / "index.json");
    ASSERT_TRUE(in) << root;
    const nlohmann::json index = nlohmann::json::parse(in);
    for (const auto& a : index["avatars"]) {
      SampleAvatar s{a["id"], a["name"], a["gender"], {}};
      for (const auto& u : a["assetURLs"]) s.urls.push_back((root / u.get<std::string>()).string());
      avatars.push_back(s);
    }
    engine::render::GraphicsConfig graphics;
    graphics.kind = engine::render::RendererKind::Null;
    ASSERT_TRUE(engine::render::Graphics::Init(graphics));
    transport = DesktopTransport::Install();
    transport->SetRecorder([this](const HostCall& c) {
      if (c.kind == HostCall::Kind::Sent) sent.push_back(c.text);
    });
    RuntimeSettings settings;
    settings.packagePath = root.string() + "/";
    ASSERT_TRUE(ModuleRuntime::Start(settings));
    ClientLog::Instance().m_EnableLog = true;
    Frames(2);
  }
  void TearDown() override {
    ClientLog::Instance().m_EnableLog = false;
    ModuleRuntime::Stop();
    engine::render::Graphics::Shutdown();
    engine::java::SetBackend(nullptr);
    engine::Input::Reset();
  }

  static ChatRoomMgr& Room() { return ChatRoomMgr::Instance(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ModuleRuntime::RunFrame();
      engine::io::WaitForWorkers();
      engine::io::Poll();
      engine::render::ScreenCapture::Flush();
    }
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !done(); ++i) Frames(1);
    return done();
  }

  void Send(int type, const nlohmann::json& content = nullptr) {
    nlohmann::json envelope = {{"messageType", type}};
    if (!content.is_null()) envelope["content"] = content;
    engine::SendMessage("AppMessageHandler", "AppToTavo", envelope.dump());
  }

  // A user of a 1003 roster: sample avatar `a` as player `id` on `seat`.
  nlohmann::json User(size_t a, const std::string& id, int seat, const std::string& name = {}) const {
    const SampleAvatar& s = avatars.at(a % avatars.size());
    return {{"seatID", seat}, {"id", id},        {"name", name.empty() ? s.name : name},
            {"gender", s.gender}, {"assetURLs", s.urls}, {"material", ""}, {"decorationURL", ""}};
  }
  void SendRoster(const nlohmann::json& users) { Send(1003, {{"roomID", "room"}, {"users", users}}); }
  // Six players "u1".."u6" on seats 1..6.
  nlohmann::json SixUsers() const {
    nlohmann::json users = nlohmann::json::array();
    for (int i = 0; i < 6; ++i) users.push_back(User(static_cast<size_t>(i), "u" + std::to_string(i + 1), i + 1));
    return users;
  }

  // Switches to a chat room and waits for the switch to finish.
  void EnterRoom(const std::string& scene = "chatroom_f_01_4") { SwitchTo(scene); }
  void SwitchTo(const std::string& scene) {
    Send(1000, {{"scene", scene}, {"url", ""}, {"path", ""}});
    ASSERT_TRUE(RunUntil([&] {
      return SceneMgr::Instance().SceneProcess() == ESceneProcess::UNKNOWN &&
             SceneMgr::Instance().CurrentSceneName() == scene;
    }));
  }

  // Players seated with their name tags in place.
  size_t SeatedCount() const {
    size_t n = 0;
    for (const auto& [id, player] : Room().m_PlayerDic) {
      if (player && Room().GetPlayerTitle(id) != nullptr) ++n;
    }
    return n;
  }
  bool AllSeated(size_t n) const { return SeatedCount() == n && Room().m_PlayerDic.size() == n; }

  static engine::GameObject* ModelOf(const std::string& id) {
    auto it = Room().m_PlayerDic.find(id);
    return it != Room().m_PlayerDic.end() && it->second ? it->second->gameObject() : nullptr;
  }
  static std::string ParentName(const std::string& id) {
    engine::GameObject* model = ModelOf(id);
    engine::GameObject* parent = model != nullptr ? model->Parent() : nullptr;
    return parent != nullptr ? parent->Name() : std::string();
  }

  // Every resource and bundle count held, by name.
  static std::map<std::string, int> Holds() {
    std::map<std::string, int> holds;
    for (const auto& r : ResourceMgr::Instance().GetStates()) {
      if (r.refCount != 0 || r.state == "loading" || r.state == "waiting") holds["res:" + r.name] = r.refCount;
    }
    for (const auto& b : AssetBundleManager::Instance().GetStates()) {
      if (b.refCount != 0 || b.state == "loading") holds["ab:" + b.key] = b.refCount;
    }
    return holds;
  }

  std::vector<std::string> SentOfType(int type) const {
    std::vector<std::string> out;
    const std::string tag = "\"messageType\":" + std::to_string(type);
    for (const auto& s : sent) {
      if (s.find(tag) != std::string::npos) out.push_back(s);
    }
    return out;
  }

  LogCapture log;
  fs::path root;
  std::vector<SampleAvatar> avatars;
  std::shared_ptr<DesktopTransport> transport;
  std::vector<std::string> sent;
};

}  // namespace tavo::test
