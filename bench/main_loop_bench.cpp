// One main-loop frame with 1,000 every-frame handlers and 1,000 queued events,
// against the same frame with nothing registered (the loop's fixed cost).
#include <benchmark/benchmark.h>

#include <vector>

#include "common/ratio_report.h"
#include "core/EventMgr.h"
#include "core/MainLoopScript.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/player_loop.h"
#include "engine/scene.h"

namespace {

// Both callbacks write to sum, so each call leaves an effect that the benchmark can read back at
// the end.
struct Worker {
  float sum = 0.0f;
  void Tick(float dt) { sum += dt; }
  void OnEvent(std::any) { sum += 1.0f; }
};

// Starts with Quit and an empty handler map because both are process-wide, and the library may
// call a benchmark function several times while it settles the iteration count. The one frame at
// the end keeps first-frame work out of the timing.
void SetUpScene() {
  engine::PlayerLoop::Quit();
  engine::SceneManager::RegisterBuiltIn("Bench", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Bench");
  tavo::MainLoopScript::mapUpdateHandler.clear();
  engine::GameObject::Create("MainLoop")->AddComponent<tavo::MainLoopScript>();
  engine::PlayerLoop::RunFrame();
}

void BM_FrameEmpty(benchmark::State& state) {
  SetUpScene();
  for (auto _ : state) engine::PlayerLoop::RunFrame();
  engine::PlayerLoop::Quit();
}

void BM_Frame1000Handlers1000Events(benchmark::State& state) {
  SetUpScene();
  // Sized once and never grown: handlers and events hold the addresses of the elements.
  std::vector<Worker> workers(1000);
  for (auto& w : workers) {
    tavo::MainLoopScript::AddUpdateHandler(tavo::EUpdatePriority::Realtime, tavo::UpdateHandler(&w, &Worker::Tick));
  }
  auto& bus = tavo::EventMgr::Instance();
  for (auto _ : state) {
    // The events are queued with the clock stopped, so the timed part is the frame and not the
    // pushes.
    state.PauseTiming();
    for (auto& w : workers) bus.PushEvent(tavo::HandleEvent(&w, &Worker::OnEvent));
    state.ResumeTiming();
    engine::PlayerLoop::RunFrame();
  }
  benchmark::DoNotOptimize(workers.front().sum);
  // The static map would outlive workers, so its pointers are dropped before the vector goes.
  tavo::MainLoopScript::mapUpdateHandler.clear();
  engine::PlayerLoop::Quit();
}

}  // namespace

BENCHMARK(BM_FrameEmpty);
BENCHMARK(BM_Frame1000Handlers1000Events);

int main(int argc, char** argv) {
  using namespace tavo::bench;
  const Figure busy{"BM_Frame1000Handlers1000Events"};
  return RunAndReport(argc, argv,
                      {{"frame with 1,000 handlers and 1,000 pending events (µs)", busy, std::nullopt, std::nullopt, 1e6},
                       {"that frame / an empty frame", busy, Figure{"BM_FrameEmpty"}, std::nullopt}});
}
