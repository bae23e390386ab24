// Messages the module sends to the host: the envelope record, its content
// records, the fixed texts, and the serialising send.
//
// The fixed texts go out exactly as written here. The others are serialised
// from their records: compact, members in declaration order, an absent text
// as null, UTF-8 as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/record.h"
#include "engine/json/write.h"
#include "frame/AppBridge.h"

namespace tavo {

// Codes 2002 and 2004 are not used.
namespace OutgoingText {
// 2000: the avatar was generated.
inline constexpr std::string_view kCreatePlayerOk = R"({"messageType":2000,"content":"确定生成"})";
// 2001: the avatar was cancelled.
inline constexpr std::string_view kCreatePlayerCancel = R"({"messageType":2001,"content":"取消生成"})";
// 2003: the scene has finished loading.
inline constexpr std::string_view kLoadSceneFinish = R"({"messageType":2003,"content":"加载完成"})";
// 2005: the microphone was muted, or unmuted.
inline constexpr std::string_view kMuteOn = R"({"messageType":2005,"content":{"mute":true}})";
inline constexpr std::string_view kMuteOff = R"({"messageType":2005,"content":{"mute":false}})";
}  // namespace OutgoingText

// The base of the outgoing content records.
struct Content {};

struct MuteContent : Content {
  bool mute = false;
  static constexpr auto JsonMembers() { return engine::json::Members(engine::json::Field("mute", &MuteContent::mute)); }
};

// 2006: the camera moved to a player (closeup, with the player's id) or back.
struct Feature : Content {
  bool closeup = false;
  std::optional<std::string> userID;  // null when no player is focused
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("closeup", &Feature::closeup), Field("userID", &Feature::userID));
  }
};

// 2007: the screenshot file was written.
struct ScreenShotBack : Content {
  std::optional<std::string> url;  // the written file's path
  static constexpr auto JsonMembers() {
    return engine::json::Members(engine::json::Field("url", &ScreenShotBack::url));
  }
};

// The outgoing envelope.
template <class C>
struct MessageClass {
  int32_t messageType = 0;
  C content{};
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("messageType", &MessageClass::messageType),
                                 Field("content", &MessageClass::content));
  }
};

namespace GlobalFunction {
// Serialises the message and sends its text to the host.
template <class C>
void SendMessageToAvatarApp(const MessageClass<C>& obj) {
  AppBridge::sendMessageToAvatarAppAndro(engine::json::Write(obj));
}
}  // namespace GlobalFunction

}  // namespace tavo
