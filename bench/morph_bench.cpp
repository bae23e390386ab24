// Blend shapes of a face frame on real data: the six sample heads (122 shapes
// of 4,866 vertices each, read from their bundles as the module reads them),
// each driven by its own stretch of the S88 Live Link Face recording (51
// expression weights a row, about three quarters of them not zero), one row
// further every frame, as the chat room drives six players.
//
// BM_SixHeads_CpuMorph: what the CPU path does on the main thread each frame
// (the active frames found, the base copied, their sparse deltas added:
// BlendShapeJob::Apply), for all six heads. BM_SixHeads_GpuPathCpu: what the
// GPU path leaves on the main thread (the active frames found, the factors
// the vertex shader gets), for the same heads and rows; the shading itself is
// the GPU's (llvmpipe runs it on the CPU, which this does not count).
// Reported: the CPU path's time per frame (µs) and GPU-path CPU / CPU path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "avatar/CatchFace.h"
#include "common/ratio_report.h"
#include "engine/assets/mesh.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/render/blend_shapes.h"

namespace {

constexpr const char* kRecording = "/work/shared/external/face-tracking/livelinkface-csv/S88-001.csv";
constexpr const char* kAvatars[] = {"m01", "m02", "m03", "f01", "f02", "f03"};

// "mouthSmile_L" -> "MouthSmileLeft", the recording's column name.
std::string ColumnName(std::string_view expression) {
  std::string name(expression);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (name.ends_with("_L")) name = name.substr(0, name.size() - 2) + "Left";
  if (name.ends_with("_R")) name = name.substr(0, name.size() - 2) + "Right";
  return name;
}

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string cell;
  while (std::getline(s, cell, ',')) out.push_back(cell);
  return out;
}

// The recording's tracked rows, 51 weights each in the module's order.
std::vector<std::vector<float>> ReadRecording() {
  std::ifstream in(kRecording);
  std::string line;
  std::vector<std::vector<float>> rows;
  if (!std::getline(in, line)) return rows;
  const auto header = SplitCsv(line);
  std::vector<size_t> columns;
  for (std::string_view name : tavo::CatchFace::m_bsNameAll) {
    size_t c = 0;
    while (c < header.size() && header[c] != ColumnName(name)) ++c;
    columns.push_back(c);
  }
  while (std::getline(in, line)) {
    const auto cells = SplitCsv(line);
    if (cells.size() < header.size() || cells[1] == "0") continue;  // tracking lost
    std::vector<float> w;
    for (size_t c : columns) w.push_back(c < cells.size() ? std::stof(cells[c]) : 0.0f);
    rows.push_back(std::move(w));
  }
  return rows;
}

struct Head {
  std::shared_ptr<engine::Mesh> mesh;
  engine::render::SparseBlendShapes shapes;
  // Mesh shape index of each of the 51 expressions (-1: none).
  std::vector<int> shapeOf;
  engine::render::BlendShapeJob job;
  std::vector<engine::Vec3> positions, normals;
  std::vector<float> weights;
};

struct Room {
  std::vector<std::shared_ptr<engine::AssetBundle>> bundles;
  std::vector<Head> heads;
  std::vector<std::vector<float>> rows;
};

Room& TheRoom() {
  static Room room = [] {
    Room r;
    r.rows = ReadRecording();
    for (const char* id : kAvatars) {
      const std::string path = std::string(TAVO_CONTENT_DIR) + "/avatars/" + id + "/base/UAsset/" + id + "_base";
      auto bundle = engine::AssetBundle::LoadFromFile(path, 421);
      if (!bundle) continue;
      Head h;
      for (const auto& a : bundle->LoadAllAssets(engine::AssetType::Mesh)) {
        auto m = std::dynamic_pointer_cast<engine::Mesh>(a);
        if (m && (!h.mesh || m->BlendShapeCount() > h.mesh->BlendShapeCount())) h.mesh = m;
      }
      if (!h.mesh) continue;
      h.shapes = engine::render::SparseBlendShapes(*h.mesh);
      for (std::string_view name : tavo::CatchFace::m_bsNameAll) {
        h.shapeOf.push_back(h.mesh->GetBlendShapeIndex(std::string(tavo::CatchFace::blengshapStr) + std::string(name)));
      }
      h.positions.resize(h.mesh->vertices.size());
      h.normals.resize(h.mesh->normals.size());
      h.weights.assign(static_cast<size_t>(h.mesh->BlendShapeCount()), 0.0f);
      r.heads.push_back(std::move(h));
      r.bundles.push_back(std::move(bundle));
    }
    return r;
  }();
  return room;
}

// Head `i`'s weights (0..100) at `frame`: its own stretch of the recording.
void SetWeights(Room& r, size_t i, size_t frame) {
  Head& h = r.heads[i];
  const auto& row = r.rows[(frame + i * 150) % r.rows.size()];
  for (size_t k = 0; k < row.size(); ++k) {
    if (h.shapeOf[k] >= 0) h.weights[static_cast<size_t>(h.shapeOf[k])] = std::max(row[k], 0.0f) * 100.0f;
  }
}

bool Ready(benchmark::State& state, Room& r) {
  if (r.heads.size() == 6 && !r.rows.empty()) return true;
  state.SkipWithError("the sample heads or the S88 recording are not there");
  return false;
}

void BM_SixHeads_CpuMorph(benchmark::State& state) {
  Room& r = TheRoom();
  if (!Ready(state, r)) return;
  size_t frame = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < r.heads.size(); ++i) {
      SetWeights(r, i, frame);
      Head& h = r.heads[i];
      benchmark::DoNotOptimize(
          h.job.Apply(h.shapes, h.weights, h.mesh->vertices, h.mesh->normals, h.positions, h.normals));
    }
    ++frame;
  }
}

void BM_SixHeads_GpuPathCpu(benchmark::State& state) {
  Room& r = TheRoom();
  if (!Ready(state, r)) return;
  std::vector<engine::render::ActiveFrame> active;
  std::vector<float> factors(64);
  size_t frame = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < r.heads.size(); ++i) {
      SetWeights(r, i, frame);
      r.heads[i].shapes.ActiveFrames(r.heads[i].weights, active);
      for (size_t k = 0; k < active.size() && k < factors.size(); ++k) factors[k] = active[k].factor;
      benchmark::DoNotOptimize(factors.data());
    }
    ++frame;
  }
}

}  // namespace

BENCHMARK(BM_SixHeads_CpuMorph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixHeads_GpuPathCpu)->Unit(benchmark::kMicrosecond);


int main(int argc, char** argv) {
  using namespace tavo::bench;
  const Figure cpuPath{"BM_SixHeads_CpuMorph"};
  return RunAndReport(argc, argv,
                      {{"six sample heads on the S88 weights, CPU path (µs a frame)", cpuPath, std::nullopt,
                        std::nullopt, 1e6},
                       {"the same: GPU path's main-thread part / CPU path", {"BM_SixHeads_GpuPathCpu"}, cpuPath,
                        std::nullopt}});
}
