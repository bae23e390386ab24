// A frame of the chat room with six seated players, each driven by its own
// face data every frame, against a frame of the same room empty: CPU time of
// the module's frame work (the null renderer draws nothing, so drawing is not
// in the figures).
//
// The six-player frame is also measured with one part at a time switched off
// (face data, the animators, the spring bones, the name tags), side by side in
// the same run, to show where the time goes: each piece's cost is the full
// frame minus the frame without it.
//
// The living faces (smoothing, lost tracking, idle life, the speaking mouth)
// are measured all on against all off, side by side: with six face-driven
// players, and with three face-driven and three without face data, two of
// them speaking.
//
// The six-player frame is measured once more with the OpenGL ES renderer
// (headless, 720 x 1280, the GPU work finished inside each frame), blend
// shapes on the CPU and on the GPU, against the null renderer's frame: the
// main thread's CPU time, which holds the module's work, the frame step's
// blend shapes and skinning set-up, the GL calls and what llvmpipe does on
// the calling thread (its rasteriser threads are not counted).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "avatar/CatchFace.h"
#include "avatar/FaceLifeSettings.h"
#include "chatroom/ChatRoomMgr.h"
#include "chatroom/PlayerTitle.h"
#include "common/bench_module.h"
#include "common/ratio_report.h"
#include "engine/assets/animator.h"
#include "engine/dynamics/dynamics_avatar.h"
#include "engine/game_object.h"
#include "engine/render/graphics.h"
#include "engine/render/render_settings.h"
#include "root/ModuleRuntime.h"
#include "scenes/SceneMgr.h"

namespace {

constexpr int kPlayers = 6;
const char* const kAvatars[kPlayers] = {"m01", "m02", "m03", "f01", "f02", "f03"};

// What a variant leaves out of the six-player frame.
enum Without { kNothing = 0, kFaceData, kAnimators, kSpringBones, kNameTags };

class Room {
 public:
  explicit Room(int players, engine::render::RendererKind renderer = engine::render::RendererKind::Null)
      : module_(renderer) {
    tavo::RuntimeSettings settings;
    settings.packagePath = std::string(TAVO_CONTENT_DIR) + "/";
    tavo::ModuleRuntime::Start(settings);
    Send(R"({"messageType":1000,"content":{"scene":"chatroom_f_01_4","url":"","path":""}})");
    Until([] { return tavo::SceneMgr::Instance().SceneProcess() == tavo::ESceneProcess::UNKNOWN &&
                      tavo::SceneMgr::Instance().CurrentSceneName() == "chatroom_f_01_4"; });
    nlohmann::json users = nlohmann::json::array();
    for (int i = 0; i < players; ++i) {
      const std::string a = kAvatars[i];
      const std::string base = std::string(TAVO_CONTENT_DIR) + "/avatars/" + a;
      users.push_back({{"seatID", i + 1},
                       {"id", "u" + std::to_string(i + 1)},
                       {"name", a},
                       {"gender", a[0] == 'f' ? 2 : 1},
                       {"assetURLs", {base + "/base/", base + "/hair/", base + "/face/"}}});
    }
    Send(nlohmann::json({{"messageType", 1003}, {"content", {{"roomID", "bench"}, {"users", users}}}}).dump());
    Until([players] {
      size_t tagged = 0;
      for (const auto& [id, player] : tavo::ChatRoomMgr::Instance().m_PlayerDic) {
        if (player && tavo::ChatRoomMgr::Instance().GetPlayerTitle(id) != nullptr) ++tagged;
      }
      return tagged == static_cast<size_t>(players);
    });
    // Clips and spring bones settle.
    for (int i = 0; i < 60; ++i) Frame();
  }
  // Switches one part of every seated player off.
  void Disable(Without part) {
    for (const auto& [id, player] : tavo::ChatRoomMgr::Instance().m_PlayerDic) {
      engine::GameObject* model = player->gameObject();
      if (part == kAnimators) {
        for (auto* a : model->GetComponentsInChildren<engine::Animator>(true)) a->SetEnabled(false);
      } else if (part == kSpringBones) {
        for (auto* d : model->GetComponentsInChildren<engine::dynamics::DynamicsAvatar>(true)) d->SetEnabled(false);
      } else if (part == kNameTags) {
        if (tavo::PlayerTitle* title = tavo::ChatRoomMgr::Instance().GetPlayerTitle(id)) title->SetEnabled(false);
      }
    }
  }

  // One face frame for each of the first `players` players: a slow head turn,
  // the jaw and the smile moving, the rest still; different per player and per frame.
  void DeliverFaces(int frame, int players = kPlayers) {
    for (int p = 0; p < players; ++p) {
      const float t = 0.1f * static_cast<float>(frame) + static_cast<float>(p);
      std::vector<float> euler = {0.1f * std::sin(t), 0.2f * std::sin(0.7f * t), 0.05f * std::cos(t)};
      std::vector<float> weights(tavo::CatchFace::kWeightCount, 0.0f);
      weights[17] = 0.5f + 0.5f * std::sin(t);         // jawOpen
      weights[23] = weights[24] = 0.5f + 0.4f * std::cos(t);  // mouthSmile_L, _R
      weights[0] = weights[7] = (frame + p) % 40 < 3 ? 1.0f : 0.0f;  // a blink now and then
      module_.transport()->DeliverFace("u" + std::to_string(p + 1), std::move(euler), std::move(weights));
    }
  }

  // Speaking volumes for the players from `first` on (1004).
  static void Speak(int frame, int first) {
    nlohmann::json users = nlohmann::json::array();
    for (int p = first; p < kPlayers; ++p) {
      const double volume = 0.5 + 0.4 * std::sin(0.05 * frame + p);
      users.push_back({{"id", "u" + std::to_string(p + 1)}, {"volume", std::to_string(volume)}});
    }
    Send(nlohmann::json({{"messageType", 1004}, {"content", {{"roomID", "bench"}, {"users", users}}}}).dump());
  }

  static void Frame() { tavo::bench::BenchModule::Frame(); }
  bool Drawing() const { return module_.graphics(); }

 private:
  static void Send(const std::string& text) { tavo::bench::BenchModule::Send(text); }
  template <class F>
  static void Until(F done) { tavo::bench::BenchModule::Until(done); }

  tavo::bench::BenchModule module_;
};

// How many components the player loop visits in a frame.
void CountComponents(benchmark::State& state) {
  state.counters["components"] = static_cast<double>(engine::FindObjectsOfType<engine::Component>().size());
}

void BM_EmptyRoomFrame(benchmark::State& state) {
  Room room(0);
  for (auto _ : state) tavo::ModuleRuntime::RunFrame();
  CountComponents(state);
}

void BM_SixPlayersFrame(benchmark::State& state) {
  const auto without = static_cast<Without>(state.range(0));
  Room room(kPlayers);
  room.Disable(without);
  int frame = 0;
  for (auto _ : state) {
    if (without != kFaceData) room.DeliverFaces(frame++);
    tavo::ModuleRuntime::RunFrame();
  }
  static const char* const kLabels[] = {"all parts", "without face data", "without animators",
                                        "without spring bones", "without name tags"};
  state.SetLabel(kLabels[without]);
  CountComponents(state);
}

// The six-player frame drawn with OpenGL ES, blend shapes on the CPU (range
// 0: 0) or on the GPU (1).
void BM_SixPlayersFrameGles(benchmark::State& state) {
  const bool gpu = state.range(0) != 0;
  engine::render::RenderSettings::SetBlendShapeMode(gpu ? engine::render::BlendShapeMode::Gpu
                                                        : engine::render::BlendShapeMode::Cpu);
  {
    Room room(kPlayers, engine::render::RendererKind::Gles);
    if (!room.Drawing()) {
      state.SkipWithError("no OpenGL ES context");
    } else {
      int frame = 0;
      for (auto _ : state) {
        room.DeliverFaces(frame++);
        tavo::ModuleRuntime::RunFrame();
        engine::render::Graphics::Current()->Finish();
      }
    }
  }
  engine::render::RenderSettings::SetBlendShapeMode(engine::render::BlendShapeMode::Cpu);
  state.SetLabel(gpu ? "OpenGL ES, blend shapes on the GPU" : "OpenGL ES, blend shapes on the CPU");
}

// The frame against the number of seated, face-driven players, 0 to 6
// (docs/PERFORMANCE.md draws the curve).
void BM_SeatedFrame(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  Room room(players);
  int frame = 0;
  for (auto _ : state) {
    room.DeliverFaces(frame++, players);
    tavo::ModuleRuntime::RunFrame();
  }
  CountComponents(state);
}

// The six-player frame with the living faces off (range 0: 0) or on (1), with
// `range 1` of the six players sending face data every frame and the others
// none, the last two of them speaking (a 1004 every fifth frame).
void BM_SixPlayersFaceLife(benchmark::State& state) {
  const bool on = state.range(0) != 0;
  const int tracked = static_cast<int>(state.range(1));
  Room room(kPlayers);
  tavo::FaceLife::SetSettings(on ? tavo::FaceLifeSettings{} : tavo::FaceLifeSettings::Off());
  int frame = 0;
  for (auto _ : state) {
    room.DeliverFaces(frame, tracked);
    if (tracked < kPlayers && frame % 5 == 0) Room::Speak(frame, kPlayers - 2);
    ++frame;
    tavo::ModuleRuntime::RunFrame();
  }
  tavo::FaceLife::SetSettings(tavo::FaceLifeSettings{});
  state.SetLabel(std::string(on ? "living faces on, " : "living faces off, ") + std::to_string(tracked) +
                 " with face data");
}

}  // namespace

BENCHMARK(BM_EmptyRoomFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixPlayersFrame)
    ->Arg(kNothing)
    ->Arg(kFaceData)
    ->Arg(kAnimators)
    ->Arg(kSpringBones)
    ->Arg(kNameTags)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixPlayersFrameGles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixPlayersFaceLife)
    ->Args({0, kPlayers})
    ->Args({1, kPlayers})
    ->Args({0, 3})
    ->Args({1, 3})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeatedFrame)->DenseRange(0, kPlayers)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  using namespace tavo::bench;
  const Figure all{"BM_SixPlayersFrame/0"};
  return RunAndReport(
      argc, argv,
      {{"chat room frame: six seated, face-driven players / empty room", all, Figure{"BM_EmptyRoomFrame"}, std::nullopt},
       {"six face-driven players, living faces on / off", {"BM_SixPlayersFaceLife/1/6"},
        Figure{"BM_SixPlayersFaceLife/0/6"}, AtMost(1.15)},
       {"three face-driven, three without face data (two speaking), on / off", {"BM_SixPlayersFaceLife/1/3"},
        Figure{"BM_SixPlayersFaceLife/0/3"}, AtMost(1.15)},
       {"six players, OpenGL ES with CPU blend shapes / null renderer (main-thread CPU)",
        {"BM_SixPlayersFrameGles/0"}, all, std::nullopt},
       {"six players, OpenGL ES with GPU blend shapes / null renderer (main-thread CPU)",
        {"BM_SixPlayersFrameGles/1"}, all, std::nullopt},
       {"six players, OpenGL ES: GPU blend shapes / CPU blend shapes (main-thread CPU)",
        {"BM_SixPlayersFrameGles/1"}, Figure{"BM_SixPlayersFrameGles/0"}, std::nullopt},
       {"six players without face data / with", {"BM_SixPlayersFrame/1"}, all, std::nullopt},
       {"six players without animators / with", {"BM_SixPlayersFrame/2"}, all, std::nullopt},
       {"six players without spring bones / with", {"BM_SixPlayersFrame/3"}, all, std::nullopt},
       {"six players without name tags / with", {"BM_SixPlayersFrame/4"}, all, std::nullopt}});
}
