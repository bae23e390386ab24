// After the host's 1007 every bundle and resource is released, whatever scene
// was showing and whatever it had loaded: checked through the managers' own
// state once the switch to the blank scene is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "running_module.h"

namespace tavo {
namespace {

std::string Folder(const std::string& avatar, const std::string& part) {
  return std::string(TAVO_CONTENT_DIR) + "/avatars/" + avatar + "/" + part + "/";
}

std::string PlayerRecord(const std::string& avatar) {
  return R"({"seatID":1,"id":"user_)" + avatar + R"(","name":"N","gender":1,"assetURLs":[")" + Folder(avatar, "base") +
         R"(",")" + Folder(avatar, "hair") + R"(",")" + Folder(avatar, "face") +
         R"("],"material":"","decorationURL":""})";
}

std::string PlayerMessage(int type, const std::string& avatar) {
  return R"({"messageType":)" + std::to_string(type) + R"(,"content":)" + PlayerRecord(avatar) + "}";
}

std::string SwitchMessage(const std::string& scene, const std::string& url = {}) {
  return R"({"messageType":1000,"content":{"scene":")" + scene + R"(","url":")" + url +
         R"(","path":"","options":{"barcodeURL":"","interfaceStyle":"dark","width":720,"height":1280,"deviceLevel":1}}})";
}

// Loads `messages` in order (each after the previous switch ended), waits for
// the avatars, then quits and expects nothing held.
void ExpectReleasedAfterQuit(const std::vector<std::string>& messages) {
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  for (const std::string& m : messages) {
    module.Send(m);
    module.Frames(2);
    ASSERT_TRUE(module.RunUntil(test::RunningModule::SwitchIdle, 600));
  }
  module.Frames(120);  // avatars assemble over a few frames
  ASSERT_GT(test::RunningModule::OpenRecords(), 0u) << "the scene loaded nothing";
  EXPECT_TRUE(module.QuitToApp()) << "still held after 1007: " << test::RunningModule::Held();
}

TEST(ReleaseAfterQuit, Creator) { ExpectReleasedAfterQuit({SwitchMessage("Sapsule"), PlayerMessage(1005, "f01")}); }

TEST(ReleaseAfterQuit, ChatRoomWithARoster) {
  ExpectReleasedAfterQuit(
      {SwitchMessage("chatroom", std::string(TAVO_CONTENT_DIR) + "/scenes/garden/"),
       R"({"messageType":1003,"content":{"roomID":"r","users":[)" + PlayerRecord("m01") + "]}}"});
}

TEST(ReleaseAfterQuit, AvatarViewer) { ExpectReleasedAfterQuit({PlayerMessage(1005, "m02"), SwitchMessage("avatarplayer")}); }

struct QuitCase {
  const char* name;
  std::vector<std::string> messages;
};

std::vector<QuitCase> QuitCases() {
  const std::string garden = std::string(TAVO_CONTENT_DIR) + "/scenes/garden/";
  return {
      {"viewer", {PlayerMessage(1005, "f03"), SwitchMessage("avatarplayer")}},
      {"creator", {SwitchMessage("Sapsule"), PlayerMessage(1005, "f01")}},
      {"chat room", {SwitchMessage("chatroom", garden),
                     R"({"messageType":1003,"content":{"roomID":"r","users":[)" + PlayerRecord("m01") + "]}}"}},
  };
}

// The messages of `c`, `frames` frames, then 1007: nothing may stay held.
void QuitAfter(const QuitCase& c, int frames) {
  SCOPED_TRACE(std::string(c.name) + ", 1007 after " + std::to_string(frames) + " frames");
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  for (const std::string& m : c.messages) module.Send(m);
  module.Frames(frames);
  EXPECT_TRUE(module.QuitToApp()) << "still held after 1007: " << test::RunningModule::Held();
  module.Frames(60);
  EXPECT_EQ(test::RunningModule::OpenRecords(), 0u) << "loaded after the quit: " << test::RunningModule::Held();
}

// The host leaves while a switch is still running: the switch stops there,
// and nothing it would have gone on to load is loaded after the 1007 (the
// viewer's and the creator's avatars started loading after the release when
// the 1007 came on these frames).
TEST(ReleaseAfterQuit, DuringTheFramesASwitchLoadsItsAvatar) {
  const std::vector<QuitCase> cases = QuitCases();
  QuitAfter(cases[0], 11);
  QuitAfter(cases[1], 12);
}

// Every one of the first 16 frames of each scene. On a loaded machine this
// found a bundle's file load that stayed "loading" after the 1007: the worker
// counted the job as finished before queueing it for the hand-back, so the
// frame's wait returned and its poll missed it.
TEST(ReleaseAfterQuit, DuringEveryStepOfASwitch) {
  for (const QuitCase& c : QuitCases()) {
    for (int frames = 1; frames <= 16; ++frames) QuitAfter(c, frames);
  }
}

}  // namespace
}  // namespace tavo
