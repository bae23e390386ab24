// Opening a bundle file and loading its 30 MB mesh entry, against a plain
// read of the same file's bytes, side by side in one run (the file is in the
// page cache for both). The bundle path reads the entry, checks its XXH64
// checksum, decodes every stream and validates the mesh. Prints the speed
// ratio; goal: the bundle at least half as fast as the plain read,
// uncompressed. The zstd-compressed entry is shown for comparison.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/ratio_report.h"
#include "engine/assets/mesh.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/io/files.h"
#include "engine/log.h"

namespace {

using namespace engine;

// 330,000 vertices with every stream (80 bytes each) and 990,000 indices: about 30 MB.
constexpr int kVertices = 330'000;

std::shared_ptr<Mesh> BigMesh() {
  auto m = std::make_shared<Mesh>("body");
  m->vertices.resize(kVertices);
  m->normals.resize(kVertices, Vec3(0, 1, 0));
  m->tangents.resize(kVertices, Vec4(1, 0, 0, 1));
  m->uv.resize(kVertices);
  m->boneWeights.resize(kVertices);
  m->bindposes.assign(64, Mat4(1.0f));
  for (int i = 0; i < kVertices; ++i) {
    const float f = static_cast<float>(i);
    m->vertices[static_cast<size_t>(i)] = {f * 0.001f, std::sin(f), std::cos(f)};
    m->uv[static_cast<size_t>(i)] = {std::fmod(f * 0.37f, 1.0f), std::fmod(f * 0.11f, 1.0f)};
    m->boneWeights[static_cast<size_t>(i)] = {{i % 64, (i + 1) % 64, 0, 0}, {0.7f, 0.3f, 0, 0}};
  }
  m->indices.resize(static_cast<size_t>(kVertices) * 3);
  for (size_t i = 0; i < m->indices.size(); ++i) m->indices[i] = static_cast<uint32_t>((i * 7919) % kVertices);
  return m;
}

// The bundle files, written once per run into a temporary folder.
struct Files {
  std::filesystem::path dir;
  std::string plain;
  std::string zstd;
  Files() {
    dir = std::filesystem::temp_directory_path() / ("tavo-bundle-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto mesh = BigMesh();
    for (auto [path, compression] : {std::pair{&plain, bundle::Compression::None},
                                     std::pair{&zstd, bundle::Compression::Zstd}}) {
      bundle::BundleWriter writer("body");
      *path = (dir / (compression == bundle::Compression::None ? "body" : "body_zstd")).string();
      engine::Status written = writer.Add(*mesh, compression);
      if (written) written = writer.WriteFile(*path);
      if (!written) std::fprintf(stderr, "cannot write the bundle: %s\n", written.Error().c_str());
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

void BM_PlainRead(benchmark::State& state) {
  const std::string& path = TheFiles().plain;
  size_t bytes = 0;
  for (auto _ : state) {
    auto data = io::ReadAllBytes(path);
    bytes = data ? data->size() : 0;
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void OpenAndLoad(benchmark::State& state, const std::string& path) {
  const uint64_t bytes = std::filesystem::file_size(TheFiles().plain);
  for (auto _ : state) {
    auto bundle = AssetBundle::LoadFromFile(path, bundle::kPreambleSize);
    auto mesh = bundle ? bundle->LoadAsset<Mesh>("body") : nullptr;
    if (!mesh || mesh->VertexCount() != kVertices) {
      state.SkipWithError("the mesh did not load");
      return;
    }
    benchmark::DoNotOptimize(mesh->vertices.data());
    bundle->Unload(true);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_BundleOpenLoad(benchmark::State& state) { OpenAndLoad(state, TheFiles().plain); }
void BM_BundleOpenLoadZstd(benchmark::State& state) { OpenAndLoad(state, TheFiles().zstd); }

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BundleOpenLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BundleOpenLoadZstd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetSink([](engine::LogLevel level, std::string_view line) {
    if (level != engine::LogLevel::Info) std::fprintf(stderr, "%s\n", engine::Log::FormatLine(level, line).c_str());
  });
  TheFiles();
  std::printf("bundle file: %.1f MB\n", static_cast<double>(std::filesystem::file_size(TheFiles().plain)) / 1e6);
  // Speeds: the plain read's wall time over the case's.
  using namespace tavo::bench;
  const Figure plain{"BM_PlainRead", kRealTime};
  return RunAndReport(argc, argv,
                      {{"speed: bundle open + 30 MB mesh load / plain read", plain,
                        Figure{"BM_BundleOpenLoad", kRealTime}, AtLeast(0.5)},
                       {"speed: the same, zstd entry / plain read", plain, Figure{"BM_BundleOpenLoadZstd", kRealTime},
                        std::nullopt}});
}
