// avatarParts.json, what one avatar asset folder holds: one JSON object whose
// members are the fields below, every value a string; a member that is absent
// (or null) reads as empty.
#pragma once

#include <string>
#include <string_view>

#include "engine/json/record.h"
#include "engine/status.h"

namespace tavo {

struct AvatarRes {
  // The base model (skeleton and body); non-empty marks the base folder.
  std::string szBoneName;
  std::string szBoneBundleName;
  // Hair; non-empty szHairName marks an accessory folder.
  std::string szHairName;
  std::string szHairBundleName;
  std::string szGlassesName;
  std::string szGlassesBundleName;
  // The cloth, read from the base folder.
  std::string szClothName;
  std::string szClothBundleName;
  // Texture file names relative to the folder; non-empty szFaceTexture marks
  // the face folder.
  std::string szBodyTexture;
  std::string szFaceTexture;

  static constexpr auto JsonMembers() {
    using R = AvatarRes;
    return engine::json::Members(
        engine::json::Field("szBoneName", &R::szBoneName), engine::json::Field("szBoneBundleName", &R::szBoneBundleName),
        engine::json::Field("szHairName", &R::szHairName), engine::json::Field("szHairBundleName", &R::szHairBundleName),
        engine::json::Field("szGlassesName", &R::szGlassesName),
        engine::json::Field("szGlassesBundleName", &R::szGlassesBundleName),
        engine::json::Field("szClothName", &R::szClothName),
        engine::json::Field("szClothBundleName", &R::szClothBundleName),
        engine::json::Field("szBodyTexture", &R::szBodyTexture),
        engine::json::Field("szFaceTexture", &R::szFaceTexture));
  }
};

// Parses avatarParts.json text. Fails with the reason when the text is not
// JSON, nests too deep, or a member is not a string.
engine::Result<AvatarRes> ParseAvatarRes(std::string_view text);

}  // namespace tavo
