// Every bundle of the built content passes `tavo-bundle verify`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "content_support.h"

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

}  // namespace
}  // namespace content_test
