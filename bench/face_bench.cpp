// Face driving: applying one record to a head with the sample content's 122
// shapes, with the weight-to-shape index map looked up once (CatchFace)
// against looking every name up each frame; and the hand-over of a record
// from the host's thread (one reference swap) against building the record.
// The "ratio" counter of the side-by-side cases is name lookups / index map.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "avatar/CatchFace.h"
#include "avatar/CatchFaceTarget.h"
#include "common/ratio_report.h"
#include "engine/assets/mesh.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/player_loop.h"
#include "engine/scene.h"

namespace {

struct Head {
  tavo::CatchFace* face = nullptr;
  engine::SkinnedMeshRenderer* renderer = nullptr;
};

// A model whose head mesh has 71 face-shape entries before the 51 expressions,
// as the sample heads do.
Head MakeHead() {
  engine::PlayerLoop::Quit();
  engine::SceneManager::RegisterBuiltIn("Bench", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Bench");
  engine::GameObject* model = engine::GameObject::Create("avatar");
  engine::Transform* at = model->transform();
  for (const char* bone : {"root", "Hips", "Spine", "Spine1", "Spine2", "Neck", "Head"}) {
    at = engine::GameObject::Create(bone, at)->transform();
  }
  auto mesh = std::make_shared<engine::Mesh>("head");
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int i = 0; i < 71; ++i) mesh->blendShapes.push_back({"blendShape1.face_" + std::to_string(i), {}});
  for (std::string_view name : tavo::CatchFace::m_bsNameAll) {
    mesh->blendShapes.push_back({std::string(tavo::CatchFace::blengshapStr) + std::string(name), {}});
  }
  Head h;
  h.renderer = engine::GameObject::Create("head", model->transform())->AddComponent<engine::SkinnedMeshRenderer>();
  h.renderer->SetSharedMesh(mesh);
  h.face = model->AddComponent<tavo::CatchFace>();
  engine::PlayerLoop::RunFrame();
  return h;
}

std::shared_ptr<const tavo::CatchFaceData> Record(float v) {
  auto r = std::make_shared<tavo::CatchFaceData>();
  r->userID = "user";
  r->eulerAngles = {0.01f * v, 0.02f * v, 0.0f};
  r->blendShapes.assign(51, v);
  return r;
}

// What the face component would do without its index map.
void ApplyByName(const Head& h, const tavo::CatchFaceData& r) {
  engine::Vec3 headV3 = h.face->oriangRoaHead;
  for (int a = 0; a < 3; ++a) headV3[a] += r.eulerAngles[static_cast<size_t>(a)] * engine::kRad2Deg;
  h.face->headTrans->SetLocalEulerAngles(headV3);
  const engine::Mesh& mesh = *h.renderer->sharedMesh();
  for (size_t i = 0; i < tavo::CatchFace::kWeightCount; ++i) {
    const int index = mesh.GetBlendShapeIndex(std::string(tavo::CatchFace::blengshapStr) +
                                              std::string(tavo::CatchFace::m_bsNameAll[i]));
    if (index >= 0) h.renderer->SetBlendShapeWeight(index, std::max(r.blendShapes[i], 0.0f) * 100.0f);
  }
}

void BM_ApplyIndexMapVsNames(benchmark::State& state) {
  const Head h = MakeHead();
  const auto a = Record(0.3f), b = Record(0.6f);
  double mapped = 0.0, named = 0.0;
  bool flip = false;
  for (auto _ : state) {
    const auto& r = flip ? *a : *b;
    flip = !flip;
    const auto t0 = std::chrono::steady_clock::now();
    h.face->SetBlendShap(&r);
    const auto t1 = std::chrono::steady_clock::now();
    ApplyByName(h, r);
    const auto t2 = std::chrono::steady_clock::now();
    mapped += std::chrono::duration<double>(t1 - t0).count();
    named += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["map_ns"] = mapped / static_cast<double>(state.iterations()) * 1e9;
  state.counters["names_ns"] = named / static_cast<double>(state.iterations()) * 1e9;
  state.counters["ratio"] = named / mapped;
  engine::PlayerLoop::Quit();
}

void BM_ApplyRecord(benchmark::State& state) {
  const Head h = MakeHead();
  const auto r = Record(0.4f);
  for (auto _ : state) h.face->SetBlendShap(r.get());
  engine::PlayerLoop::Quit();
}

// The host thread's part of one frame: the record built, then handed over.
void BM_BuildAndHandOver(benchmark::State& state) {
  const Head h = MakeHead();
  tavo::CatchFaceTarget target;
  target.Bind(h.face);
  double build = 0.0, swap = 0.0;
  float v = 0.0f;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = Record(v += 0.001f);
    const auto t1 = std::chrono::steady_clock::now();
    target.TryCatch(std::move(r));
    const auto t2 = std::chrono::steady_clock::now();
    build += std::chrono::duration<double>(t1 - t0).count();
    swap += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["build_ns"] = build / static_cast<double>(state.iterations()) * 1e9;
  state.counters["handover_ns"] = swap / static_cast<double>(state.iterations()) * 1e9;
  engine::PlayerLoop::Quit();
}

}  // namespace

BENCHMARK(BM_ApplyIndexMapVsNames);
BENCHMARK(BM_ApplyRecord);
BENCHMARK(BM_BuildAndHandOver);

int main(int argc, char** argv) {
  using namespace tavo::bench;
  return RunAndReport(argc, argv,
                      {{"face record applied: name lookups each frame / index map", {"BM_ApplyIndexMapVsNames", "ratio"},
                        std::nullopt, std::nullopt},
                       {"host thread: handing a record over / building it", {"BM_BuildAndHandOver", "handover_ns"},
                        Figure{"BM_BuildAndHandOver", "build_ns"}, std::nullopt}});
}
