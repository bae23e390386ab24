// What the chat room tells the host: mute from the panel's button, close-up
// reports, screenshots.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chat_room_support.h"
#include "chatroom/ChatRoomPanel.h"
#include "chatroom/ScreenShotMgr.h"
#include "engine/render/capture.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "scenes/UIManager.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder to act as the host's screenshot folder, next to the
// running module of the base class.
class ChatRoomOutputTest : public test::ChatRoomTest {
 protected:
  void SetUp() override {
    ChatRoomTest::SetUp();
    // mkdtemp overwrites the six X characters in place, so it needs a writable string and not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "tavo-shots-XXXXXX").string();
    dir = fs::path(mkdtemp(pattern.data()));
  }
  void TearDown() override {
    // The module is stopped before its output folder is deleted. The error_code overload of
    // remove_all does not throw for file system errors, so a failed clean-up does not fail the
    // test.
    ChatRoomTest::TearDown();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // The path is inserted without JSON escaping, so the expected text matches only for paths
  // without quotes or backslashes.
  static std::string ShotBack(const std::string& path) {
    return R"({"messageType":2007,"content":{"url":")" + path + R"("}})";
  }
  fs::path dir;
};

TEST_F(ChatRoomOutputTest, TheMuteButtonTogglesItsLabelAndTellsTheHost) {
  EnterRoom();
  ASSERT_TRUE(RunUntil([] { return UIManager::Instance().GetPanel(EnumUIType::CHATROOM) != nullptr; }, 30))
      << "the room's panel opens when the switch has finished";
  engine::GameObject* panel = UIManager::Instance().GetPanel(EnumUIType::CHATROOM);
  EXPECT_EQ(panel->Parent()->Name(), "Panel");
  engine::Transform* mute = panel->transform()->Find(ChatRoomPanel::kMuteButtonName);
  ASSERT_NE(mute, nullptr);
  auto* button = mute->gameObject()->GetComponent<engine::ui::Button>();
  auto* label = mute->gameObject()->GetComponentInChildren<engine::ui::Text>(true);
  ASSERT_TRUE(button != nullptr && label != nullptr);
  // The label names what the next click will do, not the current state: it reads "mute" while the
  // sound is on and "turn sound on" once muted.
  EXPECT_EQ(label->text, "静音");

  button->Click();
  EXPECT_EQ(label->text, "开启声音");
  button->Click();
  EXPECT_EQ(label->text, "静音");
  // Whole strings are compared, which pins the key order, the order of the two reports and that
  // each click sends exactly one.
  EXPECT_EQ(SentOfType(2005), (std::vector<std::string>{R"({"messageType":2005,"content":{"mute":true}})",
                                                        R"({"messageType":2005,"content":{"mute":false}})"}));

  // Another scene: the room's panel goes with the room.
  SwitchTo("avatarplayer");
  EXPECT_EQ(UIManager::Instance().GetPanel(EnumUIType::CHATROOM), nullptr);
}

TEST_F(ChatRoomOutputTest, TheCloseUpReportCarriesTheIdOrNull) {
  // No room is entered and no frame runs before the check, so the report has to be sent within the
  // call itself. The id also shows that non-ASCII text and a space go out unescaped.
  Room().UpdateFeature(true, std::string("玩家 7"));
  Room().UpdateFeature(false, std::nullopt);
  EXPECT_EQ(SentOfType(2006), (std::vector<std::string>{
                                  R"({"messageType":2006,"content":{"closeup":true,"userID":"玩家 7"}})",
                                  R"({"messageType":2006,"content":{"closeup":false,"userID":null}})"}));
}

TEST_F(ChatRoomOutputTest, AScreenshotLandsRightAfterTheFolderTextAndIsReported) {
  EnterRoom();
  // A file already bearing the final name makes the signature check below meaningful: a shot that
  // failed to replace it would leave text there.
  const fs::path old = dir / "screenshot.png";
  std::ofstream(old) << "an older picture";
  const std::string folder = dir.string() + "/";
  Send(1011, {{"dir", folder}});
  ASSERT_TRUE(RunUntil([&] { return !SentOfType(2007).empty(); }, 30));
  const std::string path = folder + "screenshot.png";
  EXPECT_EQ(SentOfType(2007), std::vector<std::string>{ShotBack(path)});
  EXPECT_TRUE(log.Contains("I Tavo: Log： 截取了一张图片: " + path));
  std::ifstream in(path, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison skips the
  // first byte.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG") << "the old file was replaced by the picture";
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";

  // No separator is added: a folder text without one makes a longer name.
  Send(1011, {{"dir", dir.string() + "/shot_"}});
  // The earlier report stays in the recorded list, so the second shot is finished when the count
  // reaches 2, not when the list is non-empty.
  ASSERT_TRUE(RunUntil([&] { return SentOfType(2007).size() == 2; }, 30));
  EXPECT_TRUE(fs::exists(dir / "shot_screenshot.png"));
}

// Someone who can write to the host's folder watches one screenshot being
// written, plants a link at the temporary's name and waits for the next: the
// picture must never be written through it.
TEST_F(ChatRoomOutputTest, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
  EnterRoom();
  const fs::path outside = dir / "outside";
  fs::create_directory(outside);
  const fs::path victim = outside / "victim.txt";
  std::ofstream(victim) << "not to be overwritten";
  const fs::path shots = dir / "shots";
  fs::create_directory(shots);
  // Non-blocking mode makes read return -1 once the queue is drained, which ends the loop below;
  // otherwise the test would hang there.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch is set before the shot so that no creation is missed. IN_CREATE reports files
  // created in the folder, while a rename into place is a different event.
  ASSERT_GE(inotify_add_watch(watch, shots.c_str(), IN_CREATE), 0);
  const std::string folder = shots.string() + "/";
  Send(1011, {{"dir", folder}});
  ASSERT_TRUE(RunUntil([&] { return SentOfType(2007).size() == 1; }, 30));
  std::vector<std::string> created;
  // The buffer is read through inotify_event pointers, so it needs that type's alignment.
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      if (e->len > 0 && std::string(e->name) != "screenshot.png") created.emplace_back(e->name);
      // Records vary in length: the fixed header is followed by len bytes of name including its
      // padding, so adding both reaches the next record.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  close(watch);
  ASSERT_FALSE(created.empty()) << "the picture is written under another name first";
  // Every name seen during the first shot now leads to the victim file, so a second shot that
  // reused one and followed the link would change the victim's text.
  for (const std::string& name : created) fs::create_symlink(victim, shots / name);

  Send(1011, {{"dir", folder}});
  // The second shot must still be reported; merely giving up when a name is occupied would not
  // pass.
  ASSERT_TRUE(RunUntil([&] { return SentOfType(2007).size() == 2; }, 30));
  std::ifstream v(victim);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(v), {}) == "not to be overwritten")
      << "the picture was written through the link";
  EXPECT_FALSE(fs::is_symlink(shots / "screenshot.png"));
  std::ifstream in(shots / "screenshot.png", std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  for (const std::string& name : created) EXPECT_TRUE(fs::is_symlink(shots / name)) << "left as it was";
}

TEST_F(ChatRoomOutputTest, OneShotAtATimeAndNoReportForAFailedWrite) {
  ScreenShotMgr& shots = ScreenShotMgr::Instance();
  int called = 0;
  const std::string first = (dir / "a.png").string();
  ASSERT_TRUE(shots.Shot(first, [&] { ++called; }));
  EXPECT_TRUE(shots.IsShotting());
  // The refused callback would add 10, so a count of 1 below proves that the first callback ran
  // once and this one did not, where 11 would mean both ran.
  EXPECT_FALSE(shots.Shot((dir / "b.png").string(), [&] { called += 10; }));
  EXPECT_TRUE(log.Contains("a screenshot is being taken, refused"));
  ASSERT_TRUE(RunUntil([&] { return !shots.IsShotting(); }, 30));
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(fs::exists(first));
  EXPECT_FALSE(fs::exists(dir / "b.png"));

  // A folder that does not exist: an error line, no callback, no 2007;
  // the next shot is taken again.
  const std::string missing = (dir / "missing" / "").string();
  Room().ScreenShot(missing);
  ASSERT_TRUE(RunUntil([&] { return !shots.IsShotting(); }, 30));
  // Two further frames give a late report the chance to arrive before its absence is checked.
  Frames(2);
  EXPECT_TRUE(SentOfType(2007).empty());
  EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& l) {
    // The rfind call with position 0 tests for a prefix, so only lines of error level count.
    return l.rfind("E ", 0) == 0 && l.find(missing + "screenshot.png") != std::string::npos;
  })) << "the failed write is an error line naming the file";
  EXPECT_FALSE(log.Contains("截取了一张图片: " + missing));
  // This shot is accepted only if the failed write has cleared the busy state. The final count of
  // 2 comes from a.png and c.png.
  ASSERT_TRUE(shots.Shot((dir / "c.png").string(), [&] { ++called; }));
  ASSERT_TRUE(RunUntil([&] { return !shots.IsShotting(); }, 30));
  EXPECT_EQ(called, 2);
}

}  // namespace
}  // namespace tavo
