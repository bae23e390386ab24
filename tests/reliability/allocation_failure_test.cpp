// Memory running out while an asset is taken from its bundle: the process
// gets an address-space limit (as a phone's app has a memory ceiling), a
// texture entry that decodes to more than is left is asked for through the
// resource manager, and the module must end that load as failed, give back
// what it took and go on: the next frames run and a later load succeeds.
//
// Run in a child process of its own (a death test that exits normally): the
// limit must not reach the other tests. Skipped under the sanitizers, whose
// shadow memory takes far more address space than any limit leaves.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/decode_budget.h"
#include "engine/assets/texture2d.h"
#include "engine/bundle/bundle_writer.h"
#include "resources/ResourceMgr.h"
#include "resources/TypeInts.h"
#include "running_module.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVO_SANITIZED 1
#endif
#endif

namespace tavo {
namespace {

long VirtualKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmSize:" && status >> value) return value;
    status.ignore(256, '\n');
  }
  return 0;
}

// A bundle "big" holding "big_tex", 8192 x 8192 (256 MiB decoded, a few
// hundred KiB stored), and "small_tex", 4 x 4.
void WriteBigTextureBundle(const std::filesystem::path& file) {
  engine::bundle::BundleWriter writer("big");
  engine::Texture2D big("big_tex");
  big.SetPixels(8192, 8192, std::vector<uint8_t>(size_t{8192} * 8192 * 4, 0));
  engine::Texture2D small("small_tex");
  small.SetPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 200));
  engine::Status written = writer.Add(big, engine::bundle::Compression::Zstd);
  if (written) written = writer.Add(small, engine::bundle::Compression::Zstd);
  if (written) written = writer.WriteFile(file.string());
  if (!written) {
    std::fprintf(stderr, "cannot write the bundle: %s\n", written.Error().c_str());
    std::exit(3);
  }
}

// In the child: 0 when the big load failed with its lines, nothing is held
// for it, and the small one loads afterwards. Sanitized builds do not run it.
[[maybe_unused]] int RunUnderALimit(const std::filesystem::path& folder) {
  WriteBigTextureBundle(folder / "big");
  test::RunningModule module;
  if (!module.started()) return 4;
  // No decode budget (a host may set none): the texture is really decoded.
  engine::CurrentDecodeBudget() = {0, 0};
  // What the process has now, and 160 MiB more: the 256 MiB texture cannot fit.
  const rlim_t limit = static_cast<rlim_t>(VirtualKiB() + 160 * 1024) * 1024;
  const rlimit as{limit, limit};
  if (setrlimit(RLIMIT_AS, &as) != 0) return 5;
  const std::string dir = folder.string() + "/";
  int delivered = 0;
  const auto count = FinishLoadObjectHandler::FromCallable([&](ResObject, const ParamData*) { ++delivered; });
  ResourceMgr::Instance().LoadResourceAsync("big_tex", TypeInts::Texture, count, "big", dir);
  module.Frames(10);
  bool outOfMemory = false;
  bool failed = false;
  for (const std::string& l : module.LogSince(0)) {
    outOfMemory = outOfMemory || (l.find("big_tex") != std::string::npos && l.find("out of memory") != std::string::npos);
    failed = failed || l.find("LoadResource resName:big_tex ab:big asset not found error !") != std::string::npos;
  }
  std::fprintf(stderr, "out of memory logged: %d, failed: %d, delivered: %d, held: %s\n", outOfMemory, failed,
               delivered, test::RunningModule::Held().c_str());
  if (!outOfMemory || !failed || delivered != 0) return 6;
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    if (r.name == "big_tex") return 7;
  }
  ResourceMgr::Instance().LoadResourceAsync("small_tex", TypeInts::Texture, count, "big", dir);
  module.Frames(10);
  return delivered == 1 ? 0 : 8;
}

TEST(AllocationFailure, AnAssetThatDoesNotFitEndsItsLoadAsFailedAndTheModuleGoesOn) {
#ifdef TAVO_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit leaves";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tavo-oom-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  EXPECT_EXIT(std::exit(RunUnderALimit(folder)), testing::ExitedWithCode(0), "out of memory logged: 1");
  std::filesystem::remove_all(folder);
#endif
}

}  // namespace
}  // namespace tavo
