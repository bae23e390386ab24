// Face-shape baking and body merging, each against a plain-memory baseline
// measured in the same run:
//   - TestBlendShape with 71 non-zero weights on a head of dense shapes
//     sized so that its deltas are twice the last-level cache, in bytes read
//     and written per second (every byte the bake moves: the deltas, each
//     pass's output read and written back, the copies in and out, a written
//     line read first), against a streaming triad a[i] = b[i] + s * c[i] over
//     arrays twice the last-level cache, counted the same way (16 bytes an
//     element: b and c read, a read for ownership and written). Heads read
//     from bundles hold their shapes sparse and bake far fewer bytes; the
//     dense head is the bandwidth-bound form.
//   - CombineBody of 24 visible body pieces against copying the merged
//     mesh's bytes (a copy of the output mesh).
// Freed memory is kept in the process (no trimming, no per-allocation
// mappings), so both sides of each ratio pay for their memory traffic and not
// for the kernel handing pages back and forth, which varies with the load of
// the machine.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "avatar/Avatar.h"
#include "common/ratio_report.h"
#include "core/GlobalValue.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/player_loop.h"
#include "engine/scene.h"

namespace {

// The last-level cache as the system reports it (at least 32 MiB).
size_t LastLevelCache() {
  const long reported = sysconf(_SC_LEVEL3_CACHE_SIZE);
  return std::max<size_t>(reported > 0 ? static_cast<size_t>(reported) : 0, size_t{32} << 20);
}

constexpr int kFaceShapes = 71;
// Enough vertices for 71 shapes of three delta streams to fill twice the cache.
const int kHeadVertices = static_cast<int>(2 * LastLevelCache() / (kFaceShapes * 3 * sizeof(float) * 3));
constexpr int kPieces = 24;
constexpr int kPieceVertices = 1000;

void FreshScene() {
  engine::PlayerLoop::Quit();
  engine::SceneManager::RegisterBuiltIn("AvatarBench", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("AvatarBench");
}

// The baseline: a[i] = b[i] + s * c[i] over three arrays of together twice
// the last-level cache. Counts 16 bytes per element: b and c read, a read
// for ownership and written.
struct Triad {
  const size_t floats = 2 * LastLevelCache() / (3 * sizeof(float));
  std::vector<float> a = std::vector<float>(floats, 0.0f);
  std::vector<float> b = std::vector<float>(floats, 1.0f);
  std::vector<float> c = std::vector<float>(floats, 2.0f);
  int64_t Bytes() const { return static_cast<int64_t>(4 * floats * sizeof(float)); }
  void Run() {
    float* __restrict pa = a.data();
    const float* __restrict pb = b.data();
    const float* __restrict pc = c.data();
    for (size_t i = 0; i < floats; ++i) pa[i] = pb[i] + 0.5f * pc[i];
    benchmark::ClobberMemory();
  }
};

void BM_StreamTriad(benchmark::State& state) {
  Triad triad;
  for (auto _ : state) triad.Run();
  benchmark::DoNotOptimize(triad.a.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * triad.Bytes());
}

std::shared_ptr<engine::Mesh> Head() {
  auto m = std::make_shared<engine::Mesh>("head");
  for (int v = 0; v < kHeadVertices; ++v) {
    const float f = static_cast<float>(v);
    m->vertices.push_back({f * 1e-4f, 0.5f, 0.1f});
    m->normals.push_back({0.0f, 0.0f, -1.0f});
    m->tangents.push_back({1.0f, 0.0f, 0.0f, 1.0f});
  }
  for (std::string_view name : tavo::kFaceShapeNames) {
    engine::BlendShapeFrame f;
    f.deltaVertices.assign(kHeadVertices, engine::Vec3(1e-6f, 2e-6f, 0.0f));
    f.deltaNormals.assign(kHeadVertices, engine::Vec3(0.0f, 1e-6f, 0.0f));
    f.deltaTangents.assign(kHeadVertices, engine::Vec3(0.0f, 0.0f, 1e-6f));
    m->blendShapes.push_back({std::string(tavo::GlobalValue::FaceBlendShapeStr) + std::string(name), {f}});
  }
  return m;
}

// Every byte of one bake of the dense head, per vertex: the 71 shapes' three
// delta streams read once (71 x 36); positions and normals copied in (read 12,
// written 12, read for ownership 12, each), tangents' xyz copied in (read 16,
// written and owned 24); eight shapes a pass, so each of the three outputs is
// read and written back in ceil(71 / 8) = 9 passes (9 x 3 x 24); the tangents
// put back together at the end (read 28, written and owned 32).
const int64_t kBakeBytes = static_cast<int64_t>(kHeadVertices) *
                           (kFaceShapes * 36 + 2 * 36 + 40 + 9 * 3 * 24 + 60);

std::vector<float> BakeWeights() {
  std::vector<float> weights(71);
  for (size_t i = 0; i < weights.size(); ++i) weights[i] = 0.02f + 0.01f * static_cast<float>(i % 50);
  return weights;
}

void BM_TestBlendShape(benchmark::State& state) {
  tavo::Avatar avatar;
  avatar.cacheHeadMesh = Head();
  const std::vector<float> weights = BakeWeights();
  for (auto _ : state) {
    // Baking again on the baked mesh costs the same; the values stay small.
    avatar.TestBlendShape(weights);
    benchmark::DoNotOptimize(avatar.cacheHeadMesh->vertices.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBakeBytes);
}

// The two side by side in each iteration, so that both see the same load of
// the machine: the counter is the bake's bytes per second over the triad's.
void BM_TestBlendShapeOverTriad(benchmark::State& state) {
  Triad triad;
  tavo::Avatar avatar;
  avatar.cacheHeadMesh = Head();
  const std::vector<float> weights = BakeWeights();
  double triadSeconds = 0.0, bakeSeconds = 0.0;
  int64_t triadBytes = 0, bakeBytes = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    triad.Run();
    auto t1 = std::chrono::steady_clock::now();
    // One bake moves about the triad's bytes.
    avatar.TestBlendShape(weights);
    auto t2 = std::chrono::steady_clock::now();
    triadSeconds += std::chrono::duration<double>(t1 - t0).count();
    bakeSeconds += std::chrono::duration<double>(t2 - t1).count();
    triadBytes += triad.Bytes();
    bakeBytes += kBakeBytes;
  }
  state.counters["fraction"] = (static_cast<double>(bakeBytes) / bakeSeconds) / (static_cast<double>(triadBytes) / triadSeconds);
}

// A base model whose "BodyCull" holds kPieces visible skinned pieces on a
// ten-bone skeleton.
engine::GameObject* Body(const std::shared_ptr<engine::Shader>& shader) {
  engine::GameObject* model = engine::GameObject::Create("base");
  engine::Transform* at = engine::GameObject::Create("root", model->transform())->transform();
  std::vector<engine::Handle<engine::Transform>> skeleton;
  for (int b = 0; b < 10; ++b) {
    at = engine::GameObject::Create("bone" + std::to_string(b), at)->transform();
    skeleton.emplace_back(at);
  }
  engine::GameObject* bodyCull = engine::GameObject::Create("BodyCull", model->transform());
  auto skin = std::make_shared<engine::Material>(shader, "skin_m");
  skin->SetFloat("_Roughness", 0.5f);
  for (int p = 0; p < kPieces; ++p) {
    auto mesh = std::make_shared<engine::Mesh>("piece" + std::to_string(p));
    for (int v = 0; v < kPieceVertices; ++v) {
      const float f = static_cast<float>(v);
      mesh->vertices.push_back({f, f, f});
      mesh->normals.push_back({0, 0, 1});
      mesh->tangents.push_back({1, 0, 0, 1});
      mesh->uv.push_back({f, f});
      engine::BoneWeight w;
      w.boneIndex = {v % 4, (v + 1) % 4, 0, 0};
      w.weight = {0.5f, 0.5f, 0, 0};
      mesh->boneWeights.push_back(w);
    }
    for (int t = 0; t + 2 < kPieceVertices; ++t) {
      mesh->indices.insert(mesh->indices.end(), {uint32_t(t), uint32_t(t + 1), uint32_t(t + 2)});
    }
    mesh->bindposes.assign(4, engine::Mat4(1.0f));
    engine::GameObject* piece = engine::GameObject::Create("Piece" + std::to_string(p), bodyCull->transform());
    auto* r = piece->AddComponent<engine::SkinnedMeshRenderer>();
    r->SetSharedMesh(mesh);
    r->sharedMaterials = {skin};
    for (int b = 0; b < 4; ++b) r->bones.push_back(skeleton[static_cast<size_t>((p + b) % 10)]);
  }
  return model;
}

void BM_CombineBody(benchmark::State& state) {
  FreshScene();
  auto shader = std::make_shared<engine::Shader>("Skin_SSS");
  tavo::Avatar avatar;
  avatar.cacheShader = shader;
  engine::GameObject* model = Body(shader);
  avatar._baseModel = model;
  engine::GameObject* bodyCull = model->transform()->Find("BodyCull")->gameObject();
  for (auto _ : state) {
    state.PauseTiming();
    // The frame frees the renderer the last merge replaced; then the pieces show again.
    engine::PlayerLoop::RunFrame();
    for (const auto& piece : bodyCull->Children()) piece->SetActive(true);
    state.ResumeTiming();
    avatar.CombineBody();
  }
  avatar._baseModel.Reset();
  engine::PlayerLoop::Quit();
}

void BM_CopyMergedMesh(benchmark::State& state) {
  FreshScene();
  auto shader = std::make_shared<engine::Shader>("Skin_SSS");
  tavo::Avatar avatar;
  avatar.cacheShader = shader;
  engine::GameObject* model = Body(shader);
  avatar._baseModel = model;
  avatar.CombineBody();
  const auto merged = model->transform()->Find("BodyCull")->gameObject()->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh();
  for (auto _ : state) {
    auto copy = merged->Copy();
    benchmark::DoNotOptimize(copy->vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(merged->VertexCount());
  avatar._baseModel.Reset();
  engine::PlayerLoop::Quit();
}

}  // namespace

BENCHMARK(BM_StreamTriad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestBlendShape)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestBlendShapeOverTriad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CombineBody)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CopyMergedMesh)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  using namespace tavo::bench;
  return RunAndReport(
      argc, argv,
      {{"TestBlendShape bandwidth / triad twice the last-level cache (separate runs)",
        {"BM_TestBlendShape/real_time", "bytes_per_second"}, Figure{"BM_StreamTriad/real_time", "bytes_per_second"},
        AtLeast(0.4)},
       {"TestBlendShape bandwidth / triad twice the last-level cache (interleaved)",
        {"BM_TestBlendShapeOverTriad/real_time", "fraction"}, std::nullopt, AtLeast(0.4)},
       {"CombineBody of 24 pieces / copying the merged mesh", {"BM_CombineBody/real_time", kRealTime},
        Figure{"BM_CopyMergedMesh/real_time", kRealTime}, AtMost(3)}});
}
