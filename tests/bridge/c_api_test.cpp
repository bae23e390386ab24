// The C API as a C host uses it, against a test build of libtavo whose
// message handler also echoes texts back ("Echo") and reports the last face
// record ("EchoFace"), the living-face settings ("EchoFaceLife") and the texture
// decode budget ("EchoTextureBudget").
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tavo/tavo.h"

// Drives the library the way a C host would: create a module, hook up a receiver, send messages,
// run frames by hand, destroy it. No renderer is used, so state is read back as text: a message
// goes to a probe method on the handler, the next frame runs it, and its answer lands in the
// fixture's received texts. The fixture owns one module at a time, and its teardown destroys
// whatever the pointer holds, so a test that destroys the module must null the pointer or create
// another.
extern "C" int tavo_c_header_renderer_none(void);

namespace {

// A C callback can't capture anything, so the object travels as the user pointer and is cast back
// here.
struct Received {
  std::vector<std::string> texts;
  static void Receive(void* user, const char* text, size_t length) {
    // Copies exactly length bytes, so the text needs no terminator and may go away once the call
    // returns.
    static_cast<Received*>(user)->texts.emplace_back(text, length);
  }
};

class CApi : public ::testing::Test {
 protected:
  void SetUp() override {
    // Borrows the buffer of the content member, which must stay unchanged while settings is in
    // use. Tests adjust settings before calling Create().
    settings.package_path = content.c_str();
    settings.width = 64;
    settings.height = 48;
    settings.renderer = TAVO_RENDERER_NONE;
  }
  // The pointer is null when a test ends without a module, so destroy has to accept null.
  void TearDown() override { tavo_destroy(module); }

  tavo_module* Create() {
    module = tavo_create(&settings);
    // The receiver is in place before the first frame, so anything sent during start-up would be
    // caught as well.
    if (module != nullptr) tavo_set_receiver(module, &Received::Receive, &received);
    return module;
  }
  // Sends `text` to the probe's method and runs a frame; the text that came back.
  std::string Echo(const char* method, const char* text) {
    const size_t before = received.texts.size();
    EXPECT_EQ(tavo_send_message(module, "AppMessageHandler", method, text), 0);
    tavo_run_frame(module);
    // Exactly one new text counts as an answer. With 4 texts before, 5 must be there afterwards;
    // none or two give the placeholder, which matches no expected value.
    return received.texts.size() == before + 1 ? received.texts.back() : "<nothing or too much>";
  }

  std::string content = std::filesystem::temp_directory_path().string();
  tavo_settings settings{};
  tavo_module* module = nullptr;
  Received received;
};

TEST_F(CApi, UnusableSettingsAndASecondModuleAreRefused) {
  EXPECT_EQ(tavo_c_header_renderer_none(), 1);
  EXPECT_EQ(tavo_create(nullptr), nullptr);
  // Every refused case starts from a fresh copy of the good settings and spoils one field, so a
  // refusal can be put down to that field.
  tavo_settings bad = settings;
  bad.package_path = nullptr;
  EXPECT_EQ(tavo_create(&bad), nullptr);
  bad = settings;
  bad.width = 0;
  EXPECT_EQ(tavo_create(&bad), nullptr);
  bad = settings;
  bad.renderer = 7;
  EXPECT_EQ(tavo_create(&bad), nullptr);

  ASSERT_NE(Create(), nullptr);
  // One module is alive here, so even good settings are refused until it is destroyed.
  EXPECT_EQ(tavo_create(&settings), nullptr);
  tavo_destroy(module);
  module = nullptr;
  ASSERT_NE(Create(), nullptr) << "a module can start again after destroy";
}

TEST_F(CApi, TextsComeBackExactlyAndFaceFramesGoThroughTheRegisteredCallback) {
  ASSERT_NE(Create(), nullptr);
  // These values are exact in binary, so the JSON compared below shows them without rounding
  // digits.
  const float euler[] = {0.5f, -0.25f, 1.0f};
  const float weights[] = {0.0f, 0.75f};
  EXPECT_EQ(tavo_deliver_face(module, "u", euler, 3, weights, 2), -1) << "no callback before the first frame";
  tavo_run_frame(module);
  EXPECT_TRUE(received.texts.empty()) << "registration calls are not texts";

  const char* text = "{\"messageType\":2003,\"content\":\"加载完成 😀\"}";
  EXPECT_EQ(Echo("Echo", text), text);

  EXPECT_EQ(tavo_deliver_face(module, "用户", euler, 3, weights, 2), 0);
  EXPECT_EQ(Echo("EchoFace", ""), "{\"userID\":\"用户\",\"eulerAngles\":[0.5,-0.25,1.0],\"blendShapes\":[0.0,0.75]}");
  // Null arrays are fine when their count is 0. A count of 3 with a null pointer is refused, and
  // so is a null user id, though an empty one is accepted.
  EXPECT_EQ(tavo_deliver_face(module, "", nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(tavo_deliver_face(module, nullptr, euler, 3, weights, 2), -1);
  EXPECT_EQ(tavo_deliver_face(module, "u", nullptr, 3, weights, 2), -1);

  // Host messages reach the handler; a bad one does not stop the module.
  EXPECT_EQ(tavo_send_message(module, "AppMessageHandler", "AppToTavo", "{\"messageType\":1006}"), 0);
  // The result 0 says that the message was accepted, not that the handler could use it: text that
  // is no JSON gets 0 too.
  EXPECT_EQ(tavo_send_message(module, "AppMessageHandler", "AppToTavo", "not json"), 0);
  EXPECT_EQ(tavo_send_message(module, nullptr, "AppToTavo", "x"), -1);
  tavo_deliver_touch(module, 0, TAVO_TOUCH_BEGAN, 10, 10);
  tavo_run_frame(module);
  EXPECT_EQ(Echo("Echo", "still here"), "still here");

  tavo_set_receiver(module, nullptr, nullptr);
  // Without a receiver the message is still accepted, but its answer goes nowhere, so the last
  // text stays the earlier one.
  EXPECT_EQ(tavo_send_message(module, "AppMessageHandler", "Echo", "dropped"), 0);
  tavo_run_frame(module);
  EXPECT_EQ(received.texts.back(), "still here");
}

// The app's lifecycle: no frames while paused, what arrived meanwhile handled
// in order on the next one, the paused time left out of the clock; surfaces
// of new sizes and none.
TEST_F(CApi, PausesKeepMessagesAndLeaveTheirTimeOutAndSurfacesComeAndGo) {
  // The clock has to follow real time here, or the sleep below could not show up in it whether or
  // not the pause works.
  settings.realtime = 1;
  ASSERT_NE(Create(), nullptr);
  tavo_run_frame(module);
  tavo_set_max_frame_step(module, 0.0);  // no cap: only the pause keeps the step short
  const std::string before = Echo("EchoClock", "");
  tavo_pause(module);
  for (const char* text : {"one", "two", "three"}) tavo_send_message(module, "AppMessageHandler", "Echo", text);
  tavo_run_frame(module);
  // The one text is the clock reading taken before the pause; the three echoes are still waiting.
  EXPECT_TRUE(received.texts.size() == 1) << "no frame runs while paused";
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  tavo_resume(module);
  tavo_send_message(module, "AppMessageHandler", "EchoClock", "");
  tavo_run_frame(module);
  // The first clock reading, the three echoes and the second clock reading make 5. The echoes are
  // therefore the range from end - 4 up to, but not including, end - 1.
  ASSERT_EQ(received.texts.size(), 5u);
  const std::string after = received.texts.back();
  EXPECT_EQ(std::vector<std::string>(received.texts.end() - 4, received.texts.end() - 1),
            (std::vector<std::string>{"one", "two", "three"}));
  // Finds the quoted key and skips its length plus 3 for two quotes and the colon: 7 characters
  // for "time". stod then stops at the comma, and a missing key gives -1.
  const auto number = [](const std::string& json, const char* key) {
    const size_t at = json.find(std::string("\"") + key + "\":");
    return at == std::string::npos ? -1.0 : std::stod(json.substr(at + std::strlen(key) + 3));
  };
  // The run_frame call made during the pause must not count, so the number grows by one.
  EXPECT_EQ(number(after, "frame"), number(before, "frame") + 1);
  // The sleep took 0.4 s, so a step below 0.2 s proves that the pause was left out.
  EXPECT_LT(number(after, "time") - number(before, "time"), 0.2) << before << " " << after;

  EXPECT_EQ(tavo_set_surface(module, nullptr, 100, 50), 0);
  EXPECT_NE(Echo("EchoClock", "").find("\"surface\":[100,50]"), std::string::npos);
  // A zero width is refused with -1, whereas a null window with a real size was accepted above.
  EXPECT_EQ(tavo_set_surface(module, nullptr, 0, 50), -1);
  tavo_surface_lost(module);
  tavo_trim_memory(module, 80);
  EXPECT_NE(Echo("EchoClock", "").find("\"surface\":null"), std::string::npos);
  EXPECT_EQ(tavo_set_surface(module, nullptr, 64, 48), 0);
  EXPECT_NE(Echo("EchoClock", "").find("\"surface\":[64,48]"), std::string::npos);
  EXPECT_EQ(tavo_set_surface(nullptr, nullptr, 64, 48), -1);
  // Nothing to check afterwards: these calls pass by simply returning when there is no module.
  tavo_pause(nullptr);
  tavo_resume(nullptr);
}

TEST_F(CApi, LivingFaceSettingsStartOnAndChangeOnlyWhenUsable) {
  tavo_face_life s{};
  tavo_face_life_defaults(&s);
  // The four switches add up to 4 when all are on.
  EXPECT_EQ(s.smoothing + s.tracking_lost + s.idle_life + s.speaking_mouth, 4);
  EXPECT_EQ(s.tracking_timeout_ms, 250);
  EXPECT_EQ(tavo_set_face_life(nullptr, &s), -1) << "no module";
  ASSERT_NE(Create(), nullptr);
  tavo_run_frame(module);
  const char* defaults = "smoothing=1 trackingLost=1 timeoutMs=250 idleLife=1 speakingMouth=1";
  EXPECT_EQ(Echo("EchoFaceLife", ""), defaults);

  // The struct is handed over whole, so the two switches not touched here keep the defaults filled
  // in above and still read 1 afterwards.
  s.smoothing = 0;
  s.speaking_mouth = 0;
  s.tracking_timeout_ms = 400;
  EXPECT_EQ(tavo_set_face_life(module, &s), 0);
  EXPECT_EQ(Echo("EchoFaceLife", ""), "smoothing=0 trackingLost=1 timeoutMs=400 idleLife=1 speakingMouth=0");

  // Starts from the accepted settings, so only the timeout is out of range: 0 is too small and
  // 10001 too large.
  tavo_face_life bad = s;
  bad.tracking_timeout_ms = 0;
  EXPECT_EQ(tavo_set_face_life(module, &bad), -1);
  bad.tracking_timeout_ms = 10001;
  EXPECT_EQ(tavo_set_face_life(module, &bad), -1);
  EXPECT_EQ(tavo_set_face_life(module, nullptr), -1);
  EXPECT_EQ(Echo("EchoFaceLife", ""), "smoothing=0 trackingLost=1 timeoutMs=400 idleLife=1 speakingMouth=0")
      << "a refused call changes nothing";

  // A new module starts with the defaults again.
  tavo_destroy(module);
  ASSERT_NE(Create(), nullptr);
  tavo_run_frame(module);
  EXPECT_EQ(Echo("EchoFaceLife", ""), defaults);
}

}  // namespace

TEST_F(CApi, TheDownloadCacheSettingNamesTheFolderOfTheModulesCreatedAfterIt) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavo-c-api-cache";
  // A folder left by an earlier run would spoil the check that the setting alone creates nothing.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(tavo_set_download_cache(folder.c_str(), 1 << 20), 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
  ASSERT_NE(Create(), nullptr);
  // Creating the module makes the folder, and the lock file in it shows that the cache was opened
  // there.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "lock"));
  tavo_destroy(module);
  module = nullptr;
  std::filesystem::remove_all(folder);
  // The setting names no module and outlives the one destroyed above, so it must be cleared or
  // later modules in this process would use the folder again.
  EXPECT_EQ(tavo_set_download_cache(nullptr, 0), 0);  // off again
  ASSERT_NE(Create(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// The budget holds from the call on for the module it names; a call without
// a module changes nothing, and a module created afterwards starts with the
// defaults.
TEST_F(CApi, TheTextureBudgetIsTheModulesUntilANewModuleStartsWithTheDefaults) {
  // In bytes: 64 MiB for one texture (64 * 1048576) and 1 GiB in total.
  const std::string defaults = "perTexture=67108864 total=1073741824";
  ASSERT_NE(Create(), nullptr);
  tavo_run_frame(module);
  EXPECT_EQ(Echo("EchoTextureBudget", ""), defaults);
  // 1 << 20 is 1048576 and 4 << 20 is 4194304, the numbers the probe must report.
  tavo_set_texture_budget(module, 1 << 20, 4 << 20);
  EXPECT_EQ(Echo("EchoTextureBudget", ""), "perTexture=1048576 total=4194304");
  tavo_set_texture_budget(nullptr, 5, 5);
  EXPECT_EQ(Echo("EchoTextureBudget", ""), "perTexture=1048576 total=4194304") << "no module: nothing changes";
  tavo_set_texture_budget(module, 0, 0);
  EXPECT_EQ(Echo("EchoTextureBudget", ""), "perTexture=0 total=0") << "0: no bound";
  tavo_destroy(module);
  ASSERT_NE(Create(), nullptr);
  tavo_run_frame(module);
  EXPECT_EQ(Echo("EchoTextureBudget", ""), defaults);
}
