// Time from the host's 1000 (load the sample remote room) to the module's
// 2003 (loaded), with the room served by a local HTTP server that adds 50 ms
// to every answer, as a phone on a mobile network sees it:
//   - Cold: no download cache (an empty folder each time): every file is
//     downloaded.
//   - Fresh: the cache holds the room and the server allowed it for an hour:
//     no request is sent.
//   - Revalidated: the cache holds the room, but each answer must be
//     confirmed: every file is asked for again and answered 304.
// Each iteration is a new module (a new app run) over the same folder;
// starting it is not timed. Wall time; the null renderer draws nothing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/bench_module.h"
#include "common/ratio_report.h"
#include "root/ModuleRuntime.h"
#include "support/content_http_server.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLatencyMs = 50;
constexpr const char* kLoaded = R"({"messageType":2003,"content":"加载完成"})";

enum Mode { kCold, kFresh, kRevalidated };

class RemoteRoom {
 public:
  explicit RemoteRoom(Mode mode)
      : mode_(mode),
        server_(TAVO_CONTENT_DIR, mode == kFresh ? "max-age=3600" : "max-age=0", kLatencyMs),
        folder_(fs::temp_directory_path() / ("tavo-cache-bench-" + std::to_string(::getpid()))) {
    module_.transport()->SetRecorder([this](const tavo::HostCall& call) {
      if (call.kind == tavo::HostCall::Kind::Sent && call.text == kLoaded) loaded_ = true;
    });
    fs::remove_all(folder_);
    if (mode_ != kCold) {
      Start();
      ok_ = Load();  // fills the cache
      tavo::ModuleRuntime::Stop();
    }
  }
  ~RemoteRoom() {
    tavo::ModuleRuntime::Stop();
    fs::remove_all(folder_);
  }

  void Start() {
    if (mode_ == kCold) fs::remove_all(folder_);
    tavo::RuntimeSettings settings;
    settings.packagePath = std::string(TAVO_CONTENT_DIR) + "/";
    settings.downloadCacheFolder = folder_.string();
    tavo::ModuleRuntime::Start(settings);
    for (int i = 0; i < 3; ++i) Frame();
  }
  // Sends 1000 and runs frames until 2003.
  bool Load() {
    loaded_ = false;
    const std::string url = server_.Url("/scenes/garden/");
    tavo::bench::BenchModule::Send(R"({"messageType":1000,"content":{"scene":"Chatroom","url":")" + url +
                                   R"(","path":""}})");
    return tavo::bench::BenchModule::Until([this] { return loaded_; });
  }
  void Stop() { tavo::ModuleRuntime::Stop(); }
  bool ok() const { return ok_; }
  size_t Requests() const { return server_.Log().size(); }
  void ClearRequests() { server_.ClearLog(); }

 private:
  static void Frame() { tavo::bench::BenchModule::Frame(); }

  tavo::bench::BenchModule module_;
  Mode mode_;
  tavo::test::ContentHttpServer server_;
  fs::path folder_;
  bool loaded_ = false;
  bool ok_ = true;
};

void RemoteRoomLoad(benchmark::State& state, Mode mode) {
  RemoteRoom room(mode);
  if (!room.ok()) {
    state.SkipWithError("the room did not load");
    return;
  }
  room.ClearRequests();
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    room.Start();
    state.ResumeTiming();
    if (!room.Load()) {
      state.SkipWithError("the room did not load");
      break;
    }
    state.PauseTiming();
    room.Stop();
    ++runs;
    state.ResumeTiming();
  }
  state.counters["requests"] = runs > 0 ? static_cast<double>(room.Requests()) / runs : 0.0;
}

void BM_RemoteRoomCold(benchmark::State& state) { RemoteRoomLoad(state, kCold); }
void BM_RemoteRoomFresh(benchmark::State& state) { RemoteRoomLoad(state, kFresh); }
void BM_RemoteRoomRevalidated(benchmark::State& state) { RemoteRoomLoad(state, kRevalidated); }

}  // namespace

BENCHMARK(BM_RemoteRoomCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_RemoteRoomFresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_RemoteRoomRevalidated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

int main(int argc, char** argv) {
  using namespace tavo::bench;
  const Figure cold{"BM_RemoteRoomCold/iterations:8/real_time", kRealTime};
  return RunAndReport(argc, argv,
                      {{"remote room, 1000 to 2003: cold / cached and fresh", cold,
                        Figure{"BM_RemoteRoomFresh/iterations:8/real_time", kRealTime}, std::nullopt},
                       {"remote room, 1000 to 2003: cold / revalidated", cold,
                        Figure{"BM_RemoteRoomRevalidated/iterations:8/real_time", kRealTime}, std::nullopt}});
}
