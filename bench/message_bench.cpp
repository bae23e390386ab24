// Host messages: the message handler's drain and dispatch of 10,000 queued
// face messages (1002, 51 weights each) against parsing the same texts alone
// with simdjson's DOM parser, in the same run; nlohmann/json's parse for
// scale. Prints the ratio drain+dispatch / simdjson parse (goal: at most 2);
// on a busy machine run with --benchmark_repetitions=N to compare medians.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "common/ratio_report.h"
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

}  // namespace

BENCHMARK(BM_DrainAndDispatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  std::printf("message size: %zu bytes\n", Messages().front().size());
  using namespace tavo::bench;
  const Figure simdjson{"BM_SimdjsonParse/real_time", kRealTime};
  return RunAndReport(argc, argv,
                      {{"drain + dispatch of 10,000 face messages / simdjson parse alone",
                        {"BM_DrainAndDispatch/real_time", kRealTime}, simdjson, AtMost(2)},
                       {"nlohmann/json parse / simdjson parse", {"BM_NlohmannParse/real_time", kRealTime}, simdjson,
                        std::nullopt}});
}
