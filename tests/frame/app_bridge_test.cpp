/*
 * Checks the outgoing half of the host link: registering the face-driving callback, sending texts
 * and typed messages, and choosing the Java names the calls go to. The fixture's recorder supplies
 * what was sent, calls through Called() and texts through Sent(), while transport->DeliverFace
 * plays the host delivering a frame. Two tests also replace the Java backend, which the whole
 * process shares; the fixture sets it to null in TearDown and installs a transport again in SetUp.
 */
#include <gtest/gtest.h>

#include "engine/java/interop.h"
#include "frame/AppBridge.h"
#include "frame/MessageClass.h"
#include "frame/host_link_support.h"

namespace tavo {
namespace {

using Bridge = test::HostLinkTest;

TEST_F(Bridge, EachRegistrationRemovesFirstAndOnlyTheLatestProxyIsCalled) {
  std::vector<std::string> frames;
  AppBridge::CallAvatarNative(
      [&](const std::string& uid, std::vector<float>, std::vector<float>) { frames.push_back("first:" + uid); });
  AppBridge::CallAvatarNative(
      [&](const std::string& uid, std::vector<float>, std::vector<float>) { frames.push_back("second:" + uid); });
  // The remove call goes out even before the first registration, when there is nothing to remove.
  // No frame has run, so the handler's own Start has not registered yet and all four calls come
  // from this test.
  EXPECT_EQ(Called(),
            (std::vector<std::string>{"AVATARRemoveFaceDrivingDataCallback", "AVATARRegisterFaceDrivingDataCallback",
                                      "AVATARRemoveFaceDrivingDataCallback", "AVATARRegisterFaceDrivingDataCallback"}));
  EXPECT_TRUE(transport->DeliverFace("u", {}, {}));
  EXPECT_EQ(frames, (std::vector<std::string>{"second:u"}));
}

TEST_F(Bridge, AProxyWithoutACallbackOrWithTheWrongArgumentsDropsTheFrame) {
  AppBridge::NativeCallback empty{AppBridge::FaceDrivingCallback{}};
  std::vector<engine::java::Value> args = {std::string("u"), std::vector<float>{1}, std::vector<float>{2}};
  empty.Invoke("OnAvatarFaceCallBack", args);  // nothing to call: dropped

  int called = 0;
  AppBridge::NativeCallback counting([&](const std::string&, std::vector<float>, std::vector<float>) { ++called; });
  // Only the second argument is wrong, a monostate where the first float array belongs, so one bad
  // argument is enough to drop the frame.
  std::vector<engine::java::Value> wrong = {std::string("u"), std::monostate{}, std::vector<float>{2}};
  counting.Invoke("OnAvatarFaceCallBack", wrong);
  counting.Invoke("SomethingElse", args);
  EXPECT_EQ(called, 0);
  // The same arguments under the right name do arrive, which shows that the zero above came from
  // the checks and not from a broken counter.
  counting.Invoke("OnAvatarFaceCallBack", args);
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(log.Contains("W face-driving callback: OnAvatarFaceCallBack needs a user id and two float arrays"));

  engine::java::SetBackend(nullptr);
  AppBridge::CallAvatarNative({});  // no host at all: dropped with warnings, nothing registered
  EXPECT_FALSE(transport->DeliverFace("u", {}, {}));
  EXPECT_TRUE(log.Contains("W no Java host: com.tavo.avatar.host.AvatarMessenger.AVATARRemoveFaceDrivingDataCallback"));
}

TEST_F(Bridge, TextsGoOutUnchangedAndTheCatalogueIsExact) {
  // The emoji takes four bytes in UTF-8 and a surrogate pair in UTF-16, so a conversion on the way
  // that mishandles pairs would change the text.
  AppBridge::SendMessageToAvatarApp("{\"messageType\":2003,\"content\":\"加载完成 😀\"}");
  AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kCreatePlayerOk);
  AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kCreatePlayerCancel);
  AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kLoadSceneFinish);
  AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kMuteOn);
  AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kMuteOff);
  // The leading {} fills the struct's first element, which adds nothing to the JSON.
  GlobalFunction::SendMessageToAvatarApp(MessageClass<Feature>{2006, Feature{{}, true, "用户7"}});
  // An absent user id is written as null; the key is not left out.
  GlobalFunction::SendMessageToAvatarApp(MessageClass<Feature>{2006, Feature{{}, false, std::nullopt}});
  GlobalFunction::SendMessageToAvatarApp(
      MessageClass<ScreenShotBack>{2007, ScreenShotBack{{}, "/sd/图/screenshot.png"}});
  GlobalFunction::SendMessageToAvatarApp(MessageClass<MuteContent>{2005, MuteContent{{}, true}});
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "{\"messageType\":2003,\"content\":\"加载完成 😀\"}",
                        "{\"messageType\":2000,\"content\":\"确定生成\"}",
                        "{\"messageType\":2001,\"content\":\"取消生成\"}",
                        "{\"messageType\":2003,\"content\":\"加载完成\"}",
                        "{\"messageType\":2005,\"content\":{\"mute\":true}}",
                        "{\"messageType\":2005,\"content\":{\"mute\":false}}",
                        "{\"messageType\":2006,\"content\":{\"closeup\":true,\"userID\":\"用户7\"}}",
                        "{\"messageType\":2006,\"content\":{\"closeup\":false,\"userID\":null}}",
                        "{\"messageType\":2007,\"content\":{\"url\":\"/sd/图/screenshot.png\"}}",
                        "{\"messageType\":2005,\"content\":{\"mute\":true}}",
                    }));
}

// Records the class and interface names the bridge uses.
class NameRecorder final : public engine::java::Backend {
 public:
  void CallStatic(const std::string& className, std::string_view method,
                  std::span<const engine::java::Arg> args) override {
    std::string line = className + "." + std::string(method);
    for (const auto& a : args) {
      // Only proxies leave their interface name; a text argument adds nothing, so sendMessageToApp
      // is recorded bare.
      if (const auto* p = std::get_if<const engine::java::Proxy*>(&a)) line += "(" + (*p)->InterfaceName() + ")";
    }
    lines.push_back(line);
  }
  std::vector<std::string> lines;
};

TEST_F(Bridge, TheJavaNamesAreSettings) {
  auto recorder = std::make_shared<NameRecorder>();
  // From here the fixture's transport sees no calls, so the test reads recorder->lines and not
  // Called() or Sent().
  engine::java::SetBackend(recorder);
  AppBridge::CallAvatarNative({});
  AppBridge::SetJavaNames("org.example.Messenger", "org.example.FaceCallback");
  AppBridge::CallAvatarNative({});
  AppBridge::sendMessageToAvatarAppAndro("x");
  // The last expected line shows the default messenger class in use again. The names are set
  // through a static call, so leaving them changed could affect later tests.
  AppBridge::SetJavaNames("", "");
  AppBridge::sendMessageToAvatarAppAndro("y");
  EXPECT_EQ(recorder->lines,
            (std::vector<std::string>{
                "com.tavo.avatar.host.AvatarMessenger.AVATARRemoveFaceDrivingDataCallback",
                "com.tavo.avatar.host.AvatarMessenger.AVATARRegisterFaceDrivingDataCallback(com.tavo.avatar.host."
                "FaceDrivingDataCallback)",
                "org.example.Messenger.AVATARRemoveFaceDrivingDataCallback",
                "org.example.Messenger.AVATARRegisterFaceDrivingDataCallback(org.example.FaceCallback)",
                "org.example.Messenger.sendMessageToApp",
                "com.tavo.avatar.host.AvatarMessenger.sendMessageToApp",
            }));
}

}  // namespace
}  // namespace tavo
