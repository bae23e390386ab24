// The host's messages: their type codes and the records they carry.
//
// The envelope is {"messageType": <code>, "content": <record or text>}. Each
// record's JSON members are named as its fields and declared once, in its
// member table. Reading: absent members (or null ones) keep their defaults:
// an empty text, 0, false, and "absent" (std::nullopt) for arrays and nested
// objects, so that a missing list can be told from an empty one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.h"

namespace tavo {

enum class EAppMessageType : int32_t {
  LOADSCENE = 1000,
  LOADMODLE = 1001,
  FACECATCH = 1002,
  CHATROOMPLAYERS = 1003,
  CHATROOMSPEAKING = 1004,
  LOADPLAYERSELF = 1005,
  CLOSESCENEFEATURE = 1006,
  QUITTOAPP = 1007,
  JOINPOSE = 1008,
  QUITPOSE = 1009,
  CHANGECLOTHES = 1010,
  SCREENSHOT = 1011,
  PROFILE = 1012,
};

struct SceneOptions {
  std::string barcodeURL;
  std::string interfaceStyle;
  int32_t width = 0;
  int32_t height = 0;
  int32_t deviceLevel = 0;
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("barcodeURL", &SceneOptions::barcodeURL),
                                 Field("interfaceStyle", &SceneOptions::interfaceStyle),
                                 Field("width", &SceneOptions::width), Field("height", &SceneOptions::height),
                                 Field("deviceLevel", &SceneOptions::deviceLevel));
  }
};

// 1000: which scene to show and where its content lies.
struct LoadScene {
  std::string scene;  // the logical scene name
  std::string url;
  std::string path;
  std::optional<SceneOptions> options;
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("scene", &LoadScene::scene), Field("url", &LoadScene::url),
                                 Field("path", &LoadScene::path), Field("options", &LoadScene::options));
  }
};

// 1001
struct LoadModle {
  std::string url;
  static constexpr auto JsonMembers() { return engine::json::Members(engine::json::Field("url", &LoadModle::url)); }
};

// 1002: one frame of face tracking. `eulerAngles`: the head's rotation in
// radians; `blendShapes`: the expression weights in the face driver's order.
struct CatchFaceData {
  std::string userID;
  std::vector<float> eulerAngles;
  std::vector<float> blendShapes;
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("userID", &CatchFaceData::userID),
                                 Field("eulerAngles", &CatchFaceData::eulerAngles),
                                 Field("blendShapes", &CatchFaceData::blendShapes));
  }
};

// 1005, and each user of 1003. `isLoaded` and `isLoading` are also the chat
// room's own bookkeeping.
struct PlayerInfo {
  int32_t seatID = 0;
  std::string id;
  std::string name;
  int32_t gender = 0;
  std::optional<std::vector<std::string>> assetURLs;
  bool isLoaded = false;
  bool isLoading = false;
  std::string material;
  std::string decorationURL;
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("seatID", &PlayerInfo::seatID), Field("id", &PlayerInfo::id),
                                 Field("name", &PlayerInfo::name), Field("gender", &PlayerInfo::gender),
                                 Field("assetURLs", &PlayerInfo::assetURLs), Field("isLoaded", &PlayerInfo::isLoaded),
                                 Field("isLoading", &PlayerInfo::isLoading), Field("material", &PlayerInfo::material),
                                 Field("decorationURL", &PlayerInfo::decorationURL));
  }
};

// 1003
struct RoomInfo {
  std::string roomID;
  std::optional<std::vector<PlayerInfo>> users;
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("roomID", &RoomInfo::roomID), Field("users", &RoomInfo::users));
  }
};

// 1004: each user is an object of texts; the chat room reads "id" and
// "volume" (a decimal number written as text).
struct PlayerSpeaking {
  std::string roomID;
  std::optional<std::vector<std::map<std::string, std::string>>> users;
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("roomID", &PlayerSpeaking::roomID), Field("users", &PlayerSpeaking::users));
  }
};

// Built by the chat room for each speaking user it seats; not read from JSON.
struct SpeakingPerson {
  std::string userID;
  float volume = 0.0f;
};

// 1008
struct JoinPose {
  std::optional<std::vector<std::string>> userIDs;
  static constexpr auto JsonMembers() {
    return engine::json::Members(engine::json::Field("userIDs", &JoinPose::userIDs));
  }
};

// 1010
struct AvatarInfo {
  std::string id;
  std::string name;
  int32_t gender = 0;
  std::optional<std::vector<std::string>> assetURLs;
  std::string material;
  std::string decorationURL;
  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("id", &AvatarInfo::id), Field("name", &AvatarInfo::name),
                                 Field("gender", &AvatarInfo::gender), Field("assetURLs", &AvatarInfo::assetURLs),
                                 Field("material", &AvatarInfo::material),
                                 Field("decorationURL", &AvatarInfo::decorationURL));
  }
};

// 1011: the folder for the picture.
struct ScreenShotInfo {
  std::string dir;
  static constexpr auto JsonMembers() {
    return engine::json::Members(engine::json::Field("dir", &ScreenShotInfo::dir));
  }
};

// 1012
struct SceneProfile {
  bool scene = false;
  static constexpr auto JsonMembers() {
    return engine::json::Members(engine::json::Field("scene", &SceneProfile::scene));
  }
};

// Live face data as the host's callback delivers it.
struct AVATARFaceDrivingData {
  std::vector<float> eulerAngles;
  std::vector<float> blendShapes;
};

}  // namespace tavo
