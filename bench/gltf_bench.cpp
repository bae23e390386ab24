// Reading a bundle that holds a 30 MB mesh through the engine's reader,
// against importing the mesh's source .glb with tinygltf (and converting it
// to the engine's mesh, as packing does), side by side in one run. Both read
// files that are in the page cache. Prints the speed ratio; goal: reading the
// bundle at least 5 times faster than importing the .glb. tinygltf's parse
// alone, without the conversion, is shown for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ratio_report.h"
#include "engine/assets/mesh.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/log.h"
#include "gltf/gltf_importer.h"
#include "tool/packer.h"
#include "tool/recipe.h"
#include "tools/synthetic_gltf.h"

namespace {

// 650 x 650 vertices with positions, normals, tangents and uv, 32-bit
// indices: a 30 MB mesh entry.
constexpr int kSide = 650;
constexpr int kVertices = kSide * kSide;

// The .glb and the bundle packed from it, written once per run.
struct Files {
  std::filesystem::path dir;
  std::string glb;
  std::string bundle;
  uint64_t meshBytes = 0;
  Files() {
    dir = std::filesystem::temp_directory_path() / ("tavo-gltf-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    glb = (dir / "grid.glb").string();
    bundle = (dir / "grid").string();
    const std::vector<uint8_t> bytes = tools_test::GridGlb(kSide);
    std::ofstream(glb, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto recipe = content::ParseRecipe(
        R"({"bundle": "grid", "compression": "none", "assets": [{"type": "mesh", "source": "grid.glb"}]})",
        dir.string());
    if (!recipe) {
      std::fprintf(stderr, "packing failed: %s\n", recipe.Error().c_str());
      return;
    }
    const auto packed = content::PackRecipe(*recipe, {});
    if (!packed) {
      std::fprintf(stderr, "packing failed: %s\n", packed.Error().c_str());
      return;
    }
    std::ofstream(bundle, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed->data()), static_cast<std::streamsize>(packed->size()));
    const auto b = engine::AssetBundle::LoadFromFile(bundle, engine::bundle::kPreambleSize);
    if (b) {
      for (const auto& e : b->Entries()) meshBytes += e.type == engine::AssetType::Mesh ? e.size : 0;
      b->Unload(true);
    }
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BM_BundleReadMesh(benchmark::State& state) {
  for (auto _ : state) {
    auto bundle = engine::AssetBundle::LoadFromFile(TheFiles().bundle, engine::bundle::kPreambleSize);
    auto mesh = bundle ? bundle->LoadAsset<engine::Mesh>("Grid") : nullptr;
    if (!mesh || mesh->VertexCount() != kVertices) {
      state.SkipWithError("the mesh did not load");
      return;
    }
    benchmark::DoNotOptimize(mesh->vertices.data());
    bundle->Unload(true);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheFiles().meshBytes));
}

void BM_GltfImportMesh(benchmark::State& state) {
  for (auto _ : state) {
    auto imp = content::gltf::GltfImport::ReadFile(TheFiles().glb);
    if (!imp || !(*imp)->meshes().front().built.mesh ||
        (*imp)->meshes().front().built.mesh->VertexCount() != kVertices) {
      state.SkipWithError("the glb did not import");
      return;
    }
    benchmark::DoNotOptimize((*imp)->meshes().front().built.mesh->vertices.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheFiles().meshBytes));
}

void BM_TinygltfParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto doc = content::gltf::ReadDocumentFile(TheFiles().glb);
    if (!doc) {
      state.SkipWithError("the glb did not parse");
      return;
    }
    benchmark::DoNotOptimize((*doc)->model.buffers.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheFiles().meshBytes));
}

BENCHMARK(BM_BundleReadMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GltfImportMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinygltfParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetSink([](engine::LogLevel level, std::string_view line) {
    if (level != engine::LogLevel::Info) std::fprintf(stderr, "%s\n", engine::Log::FormatLine(level, line).c_str());
  });
  const Files& files = TheFiles();
  std::printf("source .glb: %.1f MB, mesh entry: %.1f MB (uncompressed)\n",
              static_cast<double>(std::filesystem::file_size(files.glb)) / 1e6,
              static_cast<double>(files.meshBytes) / 1e6);
  // Speeds: the other side's wall time over the bundle read's.
  using namespace tavo::bench;
  const Figure bundle{"BM_BundleReadMesh", kRealTime};
  return RunAndReport(argc, argv,
                      {{"speed: bundle mesh read / .glb import with tinygltf", {"BM_GltfImportMesh", kRealTime}, bundle,
                        AtLeast(5)},
                       {"speed: bundle mesh read / tinygltf parse alone", {"BM_TinygltfParseOnly", kRealTime}, bundle,
                        std::nullopt}});
}
