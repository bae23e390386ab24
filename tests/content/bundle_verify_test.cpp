// Every bundle of the built content passes `tavo-bundle verify`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content_support.h"
#include "engine/assets/texture2d.h"
#include "engine/bundle/bundle_writer.h"

namespace content_test {
namespace {

TEST(ContentBundles, EveryBundlePassesTheToolsVerify) {
  const auto files = BundleFiles();
  // 13 package bundles, 5 or 4 per avatar, the remote room's two, a decoration.
  ASSERT_GE(files.size(), 40u);
  for (const auto& f : files) {
    const std::string command = std::string("\"") + TAVO_BUNDLE_EXE + "\" verify \"" + f.string() + "\" > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << f;
  }
}

// A bundle of a few hundred KiB whose textures would decode to 640 MiB: verify
// names each texture's decoded size and fails the bundle without decoding
// any of them.
TEST(ContentBundles, VerifyFailsABundleWhoseTexturesExceedTheDecodeBudget) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "tavo-verify-bomb";
  {
    engine::bundle::BundleWriter writer("bomb");
    for (int i = 0; i < 2; ++i) {
      engine::Texture2D t("zeros_" + std::to_string(i));
      t.SetPixels(16384, 5120, std::vector<uint8_t>(size_t{16384} * 5120 * 4, 0));
      const engine::Status added = writer.Add(t, engine::bundle::Compression::Zstd);
      ASSERT_TRUE(added) << added.Error();
    }
    const engine::Status written = writer.WriteFile(file.string());
    ASSERT_TRUE(written) << written.Error();
  }
  EXPECT_LT(std::filesystem::file_size(file), 1u << 20);
  const std::string command = std::string("\"") + TAVO_BUNDLE_EXE + "\" verify \"" + file.string() + "\" 2>&1";
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(file);
  EXPECT_NE(status, 0) << output;
  EXPECT_NE(output.find("texture 'zeros_0': 335544320 bytes decoded"), std::string::npos) << output;
  EXPECT_NE(output.find("texture 'zeros_1': 335544320 bytes decoded"), std::string::npos) << output;
  EXPECT_NE(output.find("texture 'zeros_0' decodes to 335544320 bytes, over the budget of 67108864 bytes a texture"),
            std::string::npos)
      << output;
  EXPECT_LT(seconds, 2.0) << "nothing was decoded";
}

}  // namespace
}  // namespace content_test
