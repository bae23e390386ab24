// A bundle whose download failed is forgotten once nobody holds it: a later
// load tries again (a network fault does not poison the name for the rest of
// the run), and nothing is left in the manager after the last release.
#include <gtest/gtest.h>

#include <memory>

#include "engine/bundle/asset_bundle.h"
#include "fault_server.h"
#include "running_module.h"

namespace tavo {
namespace {

TEST(FailedBundle, IsForgottenWhenReleasedAndLoadsAgainLater) {
  test::FaultServer server(TAVO_CONTENT_DIR);
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  AssetBundleManager& abm = AssetBundleManager::Instance();

  int calls = 0;
  std::shared_ptr<engine::AssetBundle> got;
  auto load = [&](const std::string& folder) {
    abm.LoadAsync("cloth_gold", 0, [&](std::shared_ptr<engine::AssetBundle> ab) {
      ++calls;
      got = std::move(ab);
    }, folder);
    module.RunUntil([&] { return calls > 0; }, 100);
  };

  load(server.Url("500", "cloth_gold", "decorations/gold/"));
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(got, nullptr);
  abm.Unload("cloth_gold");
  module.Frames(2);
  EXPECT_TRUE(abm.GetStates().empty()) << test::RunningModule::Held();

  calls = 0;
  load(server.Url("ok", "cloth_gold", "decorations/gold/"));
  ASSERT_EQ(calls, 1);
  ASSERT_NE(got, nullptr) << "the second load was answered from the failed record";
  EXPECT_EQ(server.RequestsFor("cloth_gold"), 2);
  got.reset();
  abm.Unload("cloth_gold");
  module.Frames(2);
  EXPECT_TRUE(abm.GetStates().empty()) << test::RunningModule::Held();
}

}  // namespace
}  // namespace tavo
