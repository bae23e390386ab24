// Script actions for soak runs of tavo-host: live face data streamed from
// host threads while frames run, and memory and record counts sampled into a
// CSV file (soak_actions.h).
#include "soak_actions.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/check.h"
#include "engine/java/interop.h"
#include "engine/log.h"
#include "frame/DesktopTransport.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "scenes/ESceneProcess.h"
#include "scenes/SceneMgr.h"
#include "script.h"

namespace tavo_host {
namespace {

constexpr size_t kFaceWeights = 51;

// The host's face trackers: one thread per user.
class FaceStream {
 public:
  ~FaceStream() { Stop(); }

  void Start(const std::vector<std::string>& users, int periodMs) {
    Stop();
    auto transport = std::dynamic_pointer_cast<tavo::DesktopTransport>(engine::java::CurrentBackend());
    TAVO_CHECK(transport, "faceStream: no desktop transport is installed");
    stop_ = false;
    uint32_t seed = 1;
    for (const std::string& user : users) {
      threads_.emplace_back([this, transport, user, periodMs, seed] { Run(*transport, user, periodMs, seed); });
      ++seed;
    }
  }

  void Stop() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void Run(tavo::DesktopTransport& transport, const std::string& user, int periodMs, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> angle(-0.4f, 0.4f), weight(0.0f, 1.0f);
    while (!stop_) {
      std::vector<float> euler = {angle(random), angle(random), angle(random)};
      std::vector<float> weights(kFaceWeights);
      for (float& w : weights) w = weight(random);
      transport.DeliverFace(user, std::move(euler), std::move(weights));
      std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
    }
  }

  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

FaceStream& Stream() {
  static FaceStream stream;
  return stream;
}

void StartFaceStream(const ScriptAction& a, HostContext&) {
  const nlohmann::json& v = a.value;
  if (v.is_object() && v.value("stop", false)) {
    Stream().Stop();
    return;
  }
  std::vector<std::string> users;
  if (v.is_object() && v.contains("users") && v["users"].is_array()) {
    for (const auto& u : v["users"]) {
      if (u.is_string()) users.push_back(u.get<std::string>());
    }
  }
  if (users.empty()) return ScriptError(a, "\"faceStream\" needs {\"users\": [texts]}");
  const int period = v.value("periodMs", 2);
  Stream().Start(users, period < 1 ? 1 : period);
}

// Bytes the allocator has handed out and not had back (glibc), in KiB: what
// live objects hold, against the resident memory that also counts what the
// allocator keeps for reuse.
long HeapInUseKiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// The resident memory in KiB, all of it and its anonymous part (heap, stacks;
// the rest is mapped files: libraries, open bundles), from /proc/self/status.
struct Resident {
  long total = 0;
  long anonymous = 0;
};

Resident ResidentKiB() {
  std::ifstream status("/proc/self/status");
  Resident r;
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> value) r.total = value;
    if (key == "RssAnon:" && status >> value) r.anonymous = value;
    status.ignore(256, '\n');
  }
  return r;
}

void Memory(const ScriptAction& a, HostContext& host) {
  if (!a.value.is_string() || a.value.get<std::string>().empty()) return ScriptError(a, "\"memory\" needs a file path");
  const std::filesystem::path path = host.Resolve(a.value.get<std::string>());
  std::error_code ec;
  const bool fresh = !std::filesystem::exists(path, ec);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::app);
  if (fresh) out << "frame,rssKiB,anonKiB,heapKiB,bundles,resources,sceneProcess\n";
  const Resident resident = ResidentKiB();
  out << engine::Application::FrameCount() << ',' << resident.total << ',' << resident.anonymous << ','
      << HeapInUseKiB() << ','
      << tavo::AssetBundleManager::Instance().GetStates().size() << ','
      << tavo::ResourceMgr::Instance().GetStates().size() << ','
      << tavo::ESceneProcessName(tavo::SceneMgr::Instance().SceneProcess()) << '\n';
  if (!out) ScriptError(a, "cannot write " + path.string());
}

}  // namespace

void RegisterSoakActions() {
  RegisterAction("faceStream", {ActionTime::BeforeFrame, &StartFaceStream});
  RegisterAction("memory", {ActionTime::EndOfFrame, &Memory});
}

void StopSoakActions() { Stream().Stop(); }

}  // namespace tavo_host
