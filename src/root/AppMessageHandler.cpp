#include "root/AppMessageHandler.h"

#include <any>
#include <charconv>

#include "avatar/CatchFaceMgr.h"
#include "avatar_scenes/AvatarMgr.h"
#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/PlayerModel.h"
#include "chatroom/ChatRoomMgr.h"
#include "core/EventMgr.h"
#include "engine/check.h"
#include "engine/game_object.h"
#include "engine/guard.h"
#include "engine/json/read.h"
#include "engine/send_message.h"
#include "engine/status.h"
#include "frame/AppBridge.h"
#include "frame/ClientLog.h"
#include "root/QuitToAppMgr.h"
#include "scenes/SceneMgr.h"

namespace tavo {

engine::SharedSlot<CatchFaceData> AppMessageHandler::m_CatchFaceData;

// The content of one message: the envelope's "content" value (an object, or a
// string holding the record's JSON), or a content text given directly.
class MessageContent {
 public:
  static MessageContent OfEnvelope(bool present, engine::json::Node node, engine::json::Document& scratch) {
    MessageContent c(scratch);
    c.present_ = present && !node.IsNull();
    c.node_ = node;
    return c;
  }
  static MessageContent OfText(std::string_view text, engine::json::Document& scratch) {
    MessageContent c(scratch);
    c.fromText_ = true;
    c.present_ = !text.empty();
    c.text_ = text;
    return c;
  }

  // Reads the record; `out` changes only on success.
  template <engine::json::Record R>
  engine::Status Read(R& out) const {
    if (!present_) return engine::Failure{"content is missing"};
    std::string_view json = text_;
    if (!fromText_) {
      switch (node_.GetKind()) {
        case engine::json::Kind::Object:
          return engine::json::ReadRecord(node_, out);
        case engine::json::Kind::String:
          node_.GetString(json);
          break;
        default:
          return engine::Failure{"content must be an object or a string, got " +
                                 std::string(KindName(node_.GetKind()))};
      }
    }
    if (engine::Status parsed = scratch_.Parse(json); !parsed) return engine::Failure{"content: " + parsed.Error()};
    return engine::json::ReadRecord(scratch_.Root(), out);
  }

  // The text form: the object's JSON, or the string as it stands.
  std::string Text() const {
    if (!present_) return {};
    if (fromText_) return std::string(text_);
    std::string_view s;
    if (node_.GetString(s)) return std::string(s);
    return node_.ToJson();
  }

 private:
  explicit MessageContent(engine::json::Document& scratch) : scratch_(scratch) {}

  engine::json::Document& scratch_;
  bool fromText_ = false;
  bool present_ = false;
  engine::json::Node node_;
  std::string_view text_;
};

namespace {

// The line of a refused host message, for the client log's error channel.
std::string Refusal(std::optional<int32_t> type, std::string_view reason) {
  std::string line = "AppMessageHandler: ";
  line += type ? "message " + std::to_string(*type) + " refused: " : "a message was refused: ";
  line += reason;
  return line;
}

// "messageType": a number, or a text holding one.
engine::Result<int32_t> ReadType(const engine::json::Node& node) {
  int64_t value = 0;
  std::string_view text;
  if (node.GetString(text)) {
    std::string_view digits = text;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end) {
      return engine::Failure{"\"messageType\" \"" + std::string(text.substr(0, 32)) + "\" is not a number"};
    }
  } else if (!node.GetInt64(value)) {
    return engine::Failure{"\"messageType\" must be a whole number, got " + std::string(KindName(node.GetKind()))};
  }
  if (value < INT32_MIN || value > INT32_MAX) return engine::Failure{"\"messageType\" is out of range"};
  return static_cast<int32_t>(value);
}

std::string JoinUrls(const std::optional<std::vector<std::string>>& urls) {
  std::string joined;
  if (!urls) return joined;
  for (const std::string& url : *urls) {
    if (!joined.empty()) joined += ",";
    joined += url;
  }
  return joined;
}

}  // namespace

void AppMessageHandler::AppToTavo(std::string_view msg) {
  // Room after the text lets the drain parse it where it lies.
  std::string text;
  text.reserve(msg.size() + engine::json::kParsePadding);
  text.assign(msg);
  std::lock_guard lock(m_MessageListLock);
  m_MessageList.push_back(std::move(text));
}

void AppMessageHandler::Clear() {
  std::lock_guard lock(m_MessageListLock);
  m_MessageList.clear();
}

size_t AppMessageHandler::QueuedCount() {
  std::lock_guard lock(m_MessageListLock);
  return m_MessageList.size();
}

void AppMessageHandler::Awake() {
  engine::GameObject::DontDestroyOnLoad(gameObject());
  engine::RegisterMessageMethod<AppMessageHandler>("AppToTavo", &AppMessageHandler::AppToTavo);
}

void AppMessageHandler::Start() {
  m_CatchFaceData.store(std::make_shared<CatchFaceData>());
  // The face router is first read here, on the main thread: its instance is
  // made without a lock, and the host's thread reads it from now on.
  CatchFaceMgr::Instance();
  AppBridge::CallAvatarNative(
      [](const std::string& uid, std::vector<float> eulerAngles, std::vector<float> blendShapes) {
        AavtarFaceDrivingData(uid, std::move(eulerAngles), std::move(blendShapes));
      });
}

void AppMessageHandler::Update() { Drain(); }

void AppMessageHandler::OnDestroy() {
  Clear();
  m_MessageCurrent.clear();
  m_CatchFaceData.store(nullptr);
}

void AppMessageHandler::Drain() {
  {
    std::lock_guard lock(m_MessageListLock);
    if (m_MessageList.empty()) return;
    m_MessageCurrent.clear();
    m_MessageCurrent.swap(m_MessageList);
  }
  for (const std::string& text : m_MessageCurrent) HandleText(text);
  m_MessageCurrent.clear();
}

void AppMessageHandler::HandleText(const std::string& text) {
  TAVO_CHECK(text.size() <= kMaxMessageBytes,
             Refusal(std::nullopt, "a text of " + std::to_string(text.size()) + " bytes, over the limit of " +
                                       std::to_string(kMaxMessageBytes)),
             &ClientError);
  const engine::Status parsed = m_EnvelopeDoc.ParseInPlace(text);
  TAVO_CHECK(parsed, Refusal(std::nullopt, parsed.Error()), &ClientError);
  const engine::json::Node root = m_EnvelopeDoc.Root();
  TAVO_CHECK(root.GetKind() == engine::json::Kind::Object, Refusal(std::nullopt, "not a JSON object"), &ClientError);
  engine::json::Node typeNode;
  TAVO_CHECK(root.Find("messageType", typeNode) && !typeNode.IsNull(),
             Refusal(std::nullopt, "\"messageType\" is missing"), &ClientError);
  const engine::Result<int32_t> type = ReadType(typeNode);
  TAVO_CHECK(type, Refusal(std::nullopt, type.Error()), &ClientError);
  engine::json::Node content;
  const bool present = root.Find("content", content);
  Dispatch(*type, MessageContent::OfEnvelope(present, content, m_ContentDoc));
}

void AppMessageHandler::HandleMessage(int32_t type, std::string_view content) {
  Dispatch(type, MessageContent::OfText(content, m_ContentDoc));
}

void AppMessageHandler::Dispatch(int32_t type, const MessageContent& content) {
  auto read = [&](auto& record) {
    const engine::Status status = content.Read(record);
    return status || engine::Fail(Refusal(type, status.Error()), &ClientError);
  };
  const auto handle = [&] {
    switch (static_cast<EAppMessageType>(type)) {
      case EAppMessageType::LOADSCENE: {
        LoadScene record;
        if (read(record)) SceneMgr::Instance().SwitchScene(record);
        break;
      }
      case EAppMessageType::LOADMODLE: {
        ClientLog& log = ClientLog::Instance();
        if (log.CanOutputLog()) log.Log("Load 1001: " + content.Text());
        LoadModle record;
        if (!read(record)) break;
        CreatePlayerMgr::Instance().m_LoadPlayerURL = record.url;
        EventMgr::Instance().FireEvent(EEventType::CREATEPLAYER_LOADMODLE, std::any(record.url));
        break;
      }
      case EAppMessageType::FACECATCH: {
        auto record = std::make_shared<CatchFaceData>();
        if (read(*record)) CatchFaceMgr::Instance().TryCatchFace(std::move(record));
        break;
      }
      case EAppMessageType::CHATROOMPLAYERS: {
        RoomInfo record;
        if (read(record)) ChatRoomMgr::Instance().UpdateRoom(record);
        break;
      }
      case EAppMessageType::CHATROOMSPEAKING: {
        PlayerSpeaking record;
        if (read(record)) ChatRoomMgr::Instance().ChatRoomSpeaking(record);
        break;
      }
      case EAppMessageType::LOADPLAYERSELF: {
        PlayerInfo record;
        if (!read(record)) break;
        PlayerModel::Instance().SetPlayerInfo(record);
        ClientLog& log = ClientLog::Instance();
        if (log.CanOutputLog()) log.Log("收到玩家角色信息:  " + record.name + " " + JoinUrls(record.assetURLs));
        CreatePlayerMgr::Instance().LoadPlayerModle();
        EventMgr::Instance().FireEvent(EEventType::CREATEPLAYER_LOADMODLE,
                                       record.assetURLs ? std::any(*record.assetURLs) : std::any());
        break;
      }
      case EAppMessageType::CLOSESCENEFEATURE:
        EventMgr::Instance().FireEvent(EEventType::CHATROOM_CLOSESCENEFEATURE);
        break;
      case EAppMessageType::QUITTOAPP:
        QuitToAppMgr::Instance().OnQuitToAppMgr();
        break;
      case EAppMessageType::JOINPOSE: {
        JoinPose record;
        if (read(record)) ChatRoomMgr::Instance().JoinPlayPoseAnimation(record.userIDs);
        break;
      }
      case EAppMessageType::QUITPOSE:
        ChatRoomMgr::Instance().QuitPlayPoseAnimation();
        break;
      case EAppMessageType::CHANGECLOTHES: {
        AvatarInfo record;
        if (read(record)) AvatarMgr::Instance().UpdateAvatar(record);
        break;
      }
      case EAppMessageType::SCREENSHOT: {
        ScreenShotInfo record;
        if (read(record)) ChatRoomMgr::Instance().ScreenShot(record.dir);
        break;
      }
      case EAppMessageType::PROFILE: {
        SceneProfile record;
        if (read(record)) SceneMgr::Instance().ProfileSceneObjShow(record.scene);
        break;
      }
      default:
        break;  // not a code of the protocol: ignored
    }
  };
  engine::GuardReport(handle, [type](const char* what) {
    ClientError(Refusal(type, engine::CaughtLine("handling failed", what, ": ", "")));
  });
}

void AppMessageHandler::AavtarFaceDrivingData(const std::string& uid, std::vector<float> eulerAngles,
                                              std::vector<float> blendShapes) {
  auto record = std::make_shared<CatchFaceData>();
  record->userID = uid;
  record->eulerAngles = std::move(eulerAngles);
  record->blendShapes = std::move(blendShapes);
  m_CatchFaceData.store(record);
  CatchFaceMgr::Instance().TryCatchFace(std::move(record));
}

void AppMessageHandler::AavtarFaceDrivingData(const std::string& uid, const AVATARFaceDrivingData& data) {
  AavtarFaceDrivingData(uid, data.eulerAngles, data.blendShapes);
}

}  // namespace tavo
