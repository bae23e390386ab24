// The chat room's messages to the host: mute, close-up, screenshot.
#include "chatroom/ChatRoomMgr.h"
#include "chatroom/ScreenShotMgr.h"
#include "core/GlobalFunction.h"
#include "frame/AppBridge.h"
#include "frame/MessageClass.h"

namespace tavo {
namespace {

constexpr std::string_view kScreenShotName = "screenshot.png";

}  // namespace

void ChatRoomMgr::OnMute(bool mute) {
  AppBridge::sendMessageToAvatarAppAndro(mute ? OutgoingText::kMuteOn : OutgoingText::kMuteOff);
}

void ChatRoomMgr::UpdateFeature(bool closeup, const std::optional<std::string>& userID) {
  MessageClass<Feature> message;
  message.messageType = 2006;
  message.content.closeup = closeup;
  message.content.userID = userID;
  GlobalFunction::SendMessageToAvatarApp(message);
}

void ChatRoomMgr::ScreenShot(const std::string& fileDir) {
  // No separator is added: the host's folder text ends with one.
  const std::string path = fileDir + std::string(kScreenShotName);
  ScreenShotMgr::Instance().Shot(path, [path] {
    MessageClass<ScreenShotBack> message;
    message.messageType = 2007;
    message.content.url = path;
    GlobalFunction::SendMessageToAvatarApp(message);
  });
}

}  // namespace tavo
