// `tavo-bundle avatar`: one model file made into the folder set of an avatar,
// laid out as the sample avatars are (docs/CONTENT.md, "An avatar"):
//
//   DIR/base/UAsset/avatarParts.json   szBoneName / szBoneBundleName: "<name>_base"
//   DIR/base/UAsset/<name>_base        the model as a template (kind base, or head)
//   DIR/base/UAsset/skin_sss           the "Skin_SSS" shader
//   DIR/hair/UAsset/avatarParts.json   no hair or glasses of their own: they stay in the base
//   DIR/face/UAsset/avatarParts.json   szFaceTexture "face.png" when the head has a texture
//   DIR/face/UAsset/face.png, config.json
//
// A model with ARKit expression shapes and no skin is a head: it is placed
// under the module's skeleton at the sample avatars' head height. Unless the
// caller sets them, the scale and the turn about +Y are chosen so that the
// model passes the avatar-piece checks (avatar_checks.h). Everything left out is
// named, with the reason, on `note`.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/status.h"
#include "tool/source_cache.h"

namespace content {

struct AvatarRequest {
  std::string source;
  std::string output;
  // Bundle names start with it; empty: the source's file name.
  std::string name;
  // "scale", "rotation", "up", "forward" as the recipe keys take them.
  nlohmann::json fit = nlohmann::json::object();
};

engine::Status BuildAvatar(const AvatarRequest& request, const NoteFn& note);

}  // namespace content
