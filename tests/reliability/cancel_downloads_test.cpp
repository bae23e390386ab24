// Leaving cancels downloads: a peer that sends one byte every 250 ms (hours
// for a bundle) must hold nothing once the host has left, and never the
// workers that read local files. The frames here run as a live host runs
// them, without waiting for the workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "engine/io/worker_pool.h"
#include "fault_server.h"
#include "root/ModuleRuntime.h"
#include "running_module.h"

namespace tavo {
namespace {

using Clock = std::chrono::steady_clock;

const char* kRoomLoaded = R"({"messageType":2003,"content":"加载完成"})";

std::string RoomMessage(const std::string& scene, const std::string& url) {
  return R"({"messageType":1000,"content":{"scene":")" + scene + R"(","url":")" + url +
         R"(","path":"","options":{"barcodeURL":"","interfaceStyle":"dark","width":720,"height":1280,"deviceLevel":1}}})";
}

// Frames at about 60 a second, the workers' results taken as they come,
// until `done` or `seconds` of wall time; the seconds it took.
double LiveFramesUntil(const std::function<bool()>& done, double seconds) {
  const auto start = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
    ModuleRuntime::RunFrame();
    engine::io::Poll();
    if (done()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int CountOf(const std::vector<std::string>& sent, const std::string& text) {
  return static_cast<int>(std::count(sent.begin(), sent.end(), text));
}

// Five remote rooms whose downloads drip (scene.json, the scene bundle),
// each left with 1007 while its download is in flight, more than there are
// workers; then a local room.
TEST(CancelDownloads, LeavingStopsDripsSoALocalRoomLoadsAtOnce) {
  test::FaultServer server(TAVO_CONTENT_DIR);
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  const char* victims[] = {"scene.json", "chatroom_garden_01", "scene.json", "chatroom_garden_01", "scene.json"};
  for (const char* victim : victims) {
    SCOPED_TRACE(victim);
    const int before = server.RequestsFor(victim);
    module.Send(RoomMessage("chatroom", server.Url("drip", victim, "scenes/garden/")));
    LiveFramesUntil([&] { return server.RequestsFor(victim) > before; }, 10.0);
    ASSERT_GT(server.RequestsFor(victim), before) << module.Tail();
    LiveFramesUntil([] { return false; }, 0.1);  // the drip is under way
    module.Send(R"({"messageType":1007})");
    LiveFramesUntil([] { return false; }, 0.05);
  }
  const int loadedBefore = CountOf(module.sent, kRoomLoaded);
  module.Send(RoomMessage("chatroom", ""));
  const double seconds = LiveFramesUntil([&] { return CountOf(module.sent, kRoomLoaded) > loadedBefore; }, 20.0);
  EXPECT_EQ(CountOf(module.sent, kRoomLoaded), loadedBefore + 1) << module.Tail();
  EXPECT_LT(seconds, 2.0) << "from the local room's 1000 to its 2003";
  std::printf("local room after five dripping rooms left: 2003 after %.3f s\n", seconds);
  EXPECT_EQ(engine::io::PendingCount(), 0) << "every download ended";
}

// Stopping the module (the host's destroy) with downloads in flight: it
// returns within a second, every worker joined, and a module started again
// loads a local room at once.
TEST(CancelDownloads, StoppingTheModuleEndsItsDownloadsAndJoinsItsWorkers) {
  test::FaultServer server(TAVO_CONTENT_DIR);
  {
    test::RunningModule module;
    ASSERT_TRUE(module.started());
    module.Send(RoomMessage("chatroom", server.Url("drip", "chatroom_garden_01", "scenes/garden/")));
    LiveFramesUntil([&] { return server.RequestsFor("chatroom_garden_01") > 0; }, 10.0);
    ASSERT_GT(server.RequestsFor("chatroom_garden_01"), 0);
    const auto start = Clock::now();
    ModuleRuntime::Stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    std::printf("stop with a dripping download: %.3f s\n", seconds);
    EXPECT_EQ(engine::io::PendingCount(), 0);
  }
  test::RunningModule again;
  ASSERT_TRUE(again.started());
  again.Send(RoomMessage("chatroom", ""));
  const double seconds = LiveFramesUntil([&] { return CountOf(again.sent, kRoomLoaded) > 0; }, 20.0);
  EXPECT_LT(seconds, 2.0);
}

}  // namespace
}  // namespace tavo
