// Host messages: the message handler's drain and dispatch of 10,000 queued
// face messages (1002, 51 weights each) against parsing the same texts alone
// with simdjson's DOM parser, in the same run; nlohmann/json's parse for
// scale. Prints the ratio drain+dispatch / simdjson parse (goal: at most 2);
// on a busy machine run with --benchmark_repetitions=N to compare medians.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/player_loop.h"
#include "engine/scene.h"
#include "frame/ClientLog.h"
#include "root/AppMessageHandler.h"

namespace {

constexpr int kMessages = 10000;

// 1002 texts as a face tracker sends them: six-digit weights, a user id.
const std::vector<std::string>& Messages() {
  static const std::vector<std::string> texts = [] {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f), angle(-0.5f, 0.5f);
    std::vector<std::string> out;
    char number[32];
    for (int m = 0; m < kMessages; ++m) {
      std::string t =
          R"({"messageType":1002,"content":{"userID":"user-)" + std::to_string(m % 8) + R"(","eulerAngles":[)";
      for (int i = 0; i < 3; ++i) {
        std::snprintf(number, sizeof(number), "%s%.6f", i ? "," : "", angle(rng));
        t += number;
      }
      t += R"(],"blendShapes":[)";
      for (int i = 0; i < 51; ++i) {
        std::snprintf(number, sizeof(number), "%s%.6f", i ? "," : "", weight(rng));
        t += number;
      }
      t += "]}}";
      out.push_back(std::move(t));
    }
    return out;
  }();
  return texts;
}

void BM_DrainAndDispatch(benchmark::State& state) {
  tavo::ClientLog::Instance();
  engine::PlayerLoop::Quit();
  engine::SceneManager::RegisterBuiltIn("MessageBench", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("MessageBench");
  auto* handler = engine::GameObject::Create("AppMessageHandler")->AddComponent<tavo::AppMessageHandler>();
  const auto& texts = Messages();
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::string& t : texts) handler->AppToTavo(t);
    state.ResumeTiming();
    handler->Update();  // takes the queue, reads each envelope and record, dispatches
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  engine::PlayerLoop::Quit();
}

void BM_SimdjsonParse(benchmark::State& state) {
  simdjson::dom::parser parser;
  const auto& texts = Messages();
  for (auto _ : state) {
    for (const std::string& t : texts) {
      simdjson::dom::element doc;
      if (parser.parse(t).get(doc) != simdjson::SUCCESS) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(doc);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_NlohmannParse(benchmark::State& state) {
  const auto& texts = Messages();
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(nlohmann::json::parse(t));
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// Keeps each benchmark's real time per iteration to print the ratios at the
// end: the median where repetitions were asked for (--benchmark_repetitions),
// else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration && !medians.count(name)) seconds[name] = run.GetAdjustedRealTime();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds[name] = run.GetAdjustedRealTime();
        medians.insert(name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
  std::set<std::string> medians;
};

}  // namespace

BENCHMARK(BM_DrainAndDispatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("message size: %zu bytes\n", Messages().front().size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto drain = reporter.seconds.find("BM_DrainAndDispatch");
  const auto simd = reporter.seconds.find("BM_SimdjsonParse");
  const auto nlo = reporter.seconds.find("BM_NlohmannParse");
  if (drain != reporter.seconds.end() && simd != reporter.seconds.end() && simd->second > 0) {
    std::printf("ratio drain+dispatch / simdjson parse = %.2f (goal <= 2)\n", drain->second / simd->second);
  }
  if (nlo != reporter.seconds.end() && simd != reporter.seconds.end() && simd->second > 0) {
    std::printf("ratio nlohmann parse / simdjson parse = %.2f\n", nlo->second / simd->second);
  }
  benchmark::Shutdown();
  return 0;
}
