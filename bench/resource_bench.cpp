// 100 bundles of 1 MB each (one 1 MB text entry), loaded through the asset
// bundle manager: requested at once, ten loading at a time, frames run until
// every callback has run. Argument 0: the callbacks only take the bundle (an
// open reads its header and table); argument 1: each callback also takes the
// 1 MB entry out, so every byte is read and decoded. The files are in the
// page cache for all. The like-for-like row, with its goal (at least 0.5): a
// plain loop reading the same files into buffers it keeps until the run ends
// (as the manager's callbacks keep their assets) against the manager taking
// the entries out. The plain loop reusing one warm buffer is shown against
// both manager runs (against the header-only run it compares reading 100 MB
// with reading headers: a figure, not a goal), and the engine's own
// open-and-take loop beside them says how much of the cost is the manager's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/ratio_report.h"
#include "core/MainLoopScript.h"
#include "engine/application.h"
#include "engine/assets/text_asset.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest.h"
#include "engine/game_object.h"
#include "engine/io/files.h"
#include "engine/player_loop.h"
#include "engine/scene.h"
#include "resources/AssetBundleManager.h"
#include "root/ModuleTables.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBundles = 100;
constexpr size_t kBundleBytes = size_t{1} << 20;

std::string BundleName(int i) { return "b" + std::to_string(i); }

void Report(const engine::Status& written) {
  if (!written) std::fprintf(stderr, "cannot write the bundle: %s\n", written.Error().c_str());
}

// A package root with the bundles under assets/Android/; removed at exit.
class Package {
 public:
  Package() {
    std::string pattern = (fs::temp_directory_path() / "tavo-resource-bench-XXXXXX").string();
    root_ = fs::path(mkdtemp(pattern.data()));
    fs::create_directories(Dir());
    std::mt19937 rng(7);
    engine::Manifest manifest;
    for (int i = 0; i < kBundles; ++i) {
      manifest.SetBundle(BundleName(i) + ".ab", {});
      std::string bytes(kBundleBytes, '\0');
      for (char& c : bytes) c = static_cast<char>(rng());
      engine::bundle::BundleWriter writer(BundleName(i));
      engine::Status written =
          writer.Add(engine::TextAsset(BundleName(i), std::move(bytes)), engine::bundle::Compression::None);
      if (written) written = writer.WriteFile((Dir() / BundleName(i)).string());
      Report(written);
    }
    engine::bundle::BundleWriter manifestWriter("Android");
    engine::Status written = manifestWriter.Add(manifest);
    if (written) written = manifestWriter.WriteFile((Dir() / "Android").string());
    Report(written);
  }
  ~Package() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& Root() const { return root_; }
  fs::path Dir() const { return root_ / "assets" / "Android"; }

 private:
  fs::path root_;
};

Package& ThePackage() {
  static Package package;
  return package;
}

void SetUpScene() {
  engine::PlayerLoop::Quit();
  engine::Application::SetClockMode(engine::ClockMode::FixedStep);
  engine::Application::SetDataPath(ThePackage().Root().string());
  engine::SceneManager::RegisterBuiltIn("Bench", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Bench");
  // The main loop runs the loaders through the module's tables, as at start-up.
  tavo::FillModuleTables();
  engine::GameObject::Create("MainLoop")->AddComponent<tavo::MainLoopScript>();
  engine::PlayerLoop::RunFrame();
}

void BM_PlainReadLoop(benchmark::State& state) {
  Package& package = ThePackage();
  size_t total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBundles; ++i) {
      auto bytes = engine::io::ReadAllBytes((package.Dir() / BundleName(i)).string());
      total += bytes ? bytes->size() : 0;
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles * kBundleBytes);
}

// The same reads, each file's bytes kept until the run's end as the
// manager's callbacks keep their assets (given back untimed, as there): the
// like-for-like baseline of taking the entries out.
void BM_PlainReadLoopKept(benchmark::State& state) {
  Package& package = ThePackage();
  size_t total = 0;
  for (auto _ : state) {
    std::vector<std::vector<uint8_t>> kept;
    kept.reserve(kBundles);
    for (int i = 0; i < kBundles; ++i) {
      auto bytes = engine::io::ReadAllBytes((package.Dir() / BundleName(i)).string());
      if (!bytes) continue;
      total += bytes->size();
      kept.push_back(std::move(*bytes));
    }
    state.PauseTiming();
    kept.clear();
    kept.shrink_to_fit();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles * kBundleBytes);
}

// The engine alone, no manager: each bundle opened and its entry taken out,
// one after the other.
void BM_EngineOpenAndTakeLoop(benchmark::State& state) {
  Package& package = ThePackage();
  size_t total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBundles; ++i) {
      auto ab = engine::AssetBundle::LoadFromFile((package.Dir() / BundleName(i)).string(), 421);
      if (!ab) continue;
      if (auto text = ab->LoadAsset<engine::TextAsset>(BundleName(i))) total += text->bytes().size();
      ab->Unload(true);
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles * kBundleBytes);
}

void BM_ThroughAssetBundleManager(benchmark::State& state) {
  const bool takeAsset = state.range(0) != 0;
  SetUpScene();
  auto& abm = tavo::AssetBundleManager::Instance();
  abm.OnRelease();
  int64_t frames = 0;
  size_t total = 0;
  for (auto _ : state) {
    int done = 0;
    for (int i = 0; i < kBundles; ++i) {
      const std::string name = BundleName(i);
      abm.LoadAsync(
          name, 8,
          [&done, &total, name, takeAsset](std::shared_ptr<engine::AssetBundle> ab) {
            if (ab && takeAsset) {
              if (auto text = ab->LoadAsset<engine::TextAsset>(name)) total += text->bytes().size();
            }
            ++done;
          },
          "");
    }
    while (done < kBundles) {
      engine::PlayerLoop::RunFrame();
      ++frames;
    }
    state.PauseTiming();
    for (int i = 0; i < kBundles; ++i) abm.Unload(BundleName(i));
    engine::PlayerLoop::RunFrame();  // closes them
    engine::PlayerLoop::RunFrame();  // hands their memory back, the frame after
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(total);
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles * kBundleBytes);
  abm.OnRelease();
  engine::PlayerLoop::Quit();
}

}  // namespace

BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadLoopKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineOpenAndTakeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThroughAssetBundleManager)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  using namespace tavo::bench;
  const Figure opened{"BM_ThroughAssetBundleManager/0/real_time", kRealTime};
  const Figure taken{"BM_ThroughAssetBundleManager/1/real_time", kRealTime};
  const Figure plain{"BM_PlainReadLoop/real_time", kRealTime};
  return RunAndReport(
      argc, argv,
      {{"100 bundles of 1 MB, entries taken out: plain loop keeping its buffers / manager",
        {"BM_PlainReadLoopKept/real_time", kRealTime}, taken, AtLeast(0.5)},
       {"the same: plain loop reusing one buffer / manager", plain, taken, std::nullopt},
       {"headers only: plain loop reading every byte / manager opening headers", plain, opened, std::nullopt},
       {"the same: engine open-and-take loop / manager", {"BM_EngineOpenAndTakeLoop/real_time", kRealTime}, taken,
        std::nullopt}});
}
