#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../core/test_support.h"
#include "bundle_test_support.h"
#include "engine/application.h"
#include "engine/io/files.h"
#include "engine/io/worker_pool.h"

namespace engine {
namespace {

class BundleAsyncTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    old_ = Application::DataPath();
    Application::SetDataPath(dir.path());
    std::filesystem::create_directories(dir.path() + "/assets/Android");
    dir.Write("assets/Android/avatar", test::WriteBundle("avatar", sample.All()));
  }
  void TearDown() override {
    Application::SetDataPath(old_);
    EngineTest::TearDown();
  }
  test::TempDir dir;
  test::SampleAssets sample = test::MakeSampleAssets();

 private:
  std::string old_;
};

TEST_F(BundleAsyncTest, OpensOnAWorkerAndArrivesAtTheNextFrameEnd) {
  auto request = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("avatar"), 421);
  EXPECT_FALSE(request->isDone());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PlayerLoop::RunFrame();
  }
  ASSERT_TRUE(request->isDone());
  auto bundle = request->assetBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->BundleName(), "avatar");
  EXPECT_NE(bundle->LoadAsset<Template>("player_name"), nullptr);
  bundle->Unload(true);
}

TEST_F(BundleAsyncTest, AskingForTheBundleEarlyCompletesAtOnce) {
  auto request = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("avatar"), 421);
  auto bundle = request->assetBundle();
  EXPECT_TRUE(request->isDone());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(request->assetBundle(), bundle);
  bundle->Unload(true);
}

TEST_F(BundleAsyncTest, AFailedOpenYieldsNothingAndSaysWhy) {
  dir.Write("assets/Android/broken", std::vector<uint8_t>(500, 7));
  test::LogCapture log;
  auto missing = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("absent"), 421);
  auto broken = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("broken"), 421);
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_EQ(broken->assetBundle(), nullptr);
  EXPECT_TRUE(missing->isDone());
  EXPECT_TRUE(log.Contains("E AssetBundle open " + io::PackageBundlePath("absent") + ": No such file or directory"));
  EXPECT_TRUE(log.Contains("E AssetBundle open " + io::PackageBundlePath("broken") + ": not a bundle (wrong magic)"));
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

// The open in flight must not keep its request alive: a request dropped by a
// record that was released is freed at once, and what its worker opened is
// closed when the job is handed back (or at exit), never leaked.
TEST_F(BundleAsyncTest, ADroppedRequestIsFreedAndItsOpenIsDiscarded) {
  std::weak_ptr<AssetBundleCreateRequest> weak;
  {
    auto request = AssetBundleCreateRequest::LoadFromFileAsync(io::PackageBundlePath("avatar"), 421);
    weak = request;
  }
  EXPECT_TRUE(weak.expired());
  io::WaitForWorkers();
  io::Poll();
  EXPECT_EQ(io::PendingCount(), 0);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

}  // namespace
}  // namespace engine
