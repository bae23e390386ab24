// The whole module running on the sample content, as tavo-host embeds it:
// the first scene with the message handler, the desktop transport in place of
// the host's Java side, a fixed-step clock, and the workers' results handed
// over after every frame. For tests that drive it by host messages and check
// the managers' state afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/worker_pool.h"
#include "engine/java/interop.h"
#include "engine/log.h"
#include "engine/send_message.h"
#include "frame/ClientLog.h"
#include "frame/DesktopTransport.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "root/ModuleRuntime.h"
#include "scenes/SceneMgr.h"

namespace tavo::test {

class RunningModule {
 public:
  RunningModule() {
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(engine::Log::FormatLine(level, line));
    });
    transport_ = DesktopTransport::Install();
    transport_->SetRecorder([this](const HostCall& c) {
      if (c.kind == HostCall::Kind::Sent) sent.push_back(c.text);
    });
    RuntimeSettings settings;
    settings.packagePath = std::string(TAVO_CONTENT_DIR) + "/";
    started_ = ModuleRuntime::Start(settings);
    // The informational lines too: a failure shows how far a load got.
    ClientLog::Instance().m_EnableLog = true;
    Frames(3);
  }
  ~RunningModule() {
    ModuleRuntime::Stop();
    engine::io::WaitForWorkers();
    engine::io::Poll();
    engine::java::SetBackend(nullptr);
    engine::Log::SetSink({});
  }
  RunningModule(const RunningModule&) = delete;
  RunningModule& operator=(const RunningModule&) = delete;

  bool started() const { return started_; }

  // The host's send-message call, as the host makes it.
  void Send(const std::string& text) { engine::SendMessage("AppMessageHandler", "AppToTavo", text); }

  void Frame() {
    ModuleRuntime::RunFrame();
    engine::io::WaitForWorkers();
    engine::io::Poll();
    ++frame_;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs frames until `done` holds (checked after each) or `maxFrames` ran.
  bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      Frame();
      if (done()) return true;
    }
    return false;
  }

  // Runs frames until `done` holds or `seconds` of wall time have passed: for
  // what ends on the network's time (a time-out), not after a number of frames.
  bool RunUntilWithin(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  static bool SwitchIdle() { return SceneMgr::Instance().SceneProcess() == ESceneProcess::UNKNOWN; }
  static size_t OpenRecords() {
    return AssetBundleManager::Instance().GetStates().size() + ResourceMgr::Instance().GetStates().size();
  }

  // The host's 1007, then frames until the switch to the blank scene is over
  // and every bundle and resource record is gone. False when they are not
  // gone within `maxFrames`.
  bool QuitToApp(int maxFrames = 300) {
    Send(R"({"messageType":1007})");
    Frame();
    return RunUntil([] { return SwitchIdle() && OpenRecords() == 0; }, maxFrames);
  }

  // "key(refCount,state)" for every record still held, for failure messages.
  static std::string Held() {
    std::string out = "(worker jobs pending: " + std::to_string(engine::io::PendingCount()) + ") ";
    for (const auto& b : AssetBundleManager::Instance().GetStates()) {
      out += "bundle " + b.key + "(" + std::to_string(b.refCount) + "," + b.state +
             (b.dependLoadingCount > 0 ? ", waiting for " + std::to_string(b.dependLoadingCount) + " dependencies" : "") +
             ") ";
    }
    for (const auto& r : ResourceMgr::Instance().GetStates()) {
      out += "resource " + r.name + "(" + std::to_string(r.refCount) + "," + r.state + ") ";
    }
    return out;
  }

  // Log lines from `from` on ("E ...", "W ...", "I ...").
  std::vector<std::string> LogSince(size_t from) {
    std::lock_guard lock(logMutex_);
    return {log_.begin() + static_cast<std::ptrdiff_t>(std::min(from, log_.size())), log_.end()};
  }
  // The last `n` lines, for failure messages.
  std::string Tail(size_t n = 30) {
    std::lock_guard lock(logMutex_);
    std::string out;
    for (size_t i = log_.size() > n ? log_.size() - n : 0; i < log_.size(); ++i) out += log_[i] + "\n";
    return out;
  }
  size_t LogSize() {
    std::lock_guard lock(logMutex_);
    return log_.size();
  }
  int frame() const { return frame_; }

  std::vector<std::string> sent;

 private:
  std::shared_ptr<DesktopTransport> transport_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  bool started_ = false;
  int frame_ = 0;
};

}  // namespace tavo::test
