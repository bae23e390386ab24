// The description of a scene delivered as a folder or URL: its scene.json.
//
// The scene's name is both the engine scene's and its bundle's, and the
// animation bundle loads from the same folder, so both names are checked
// before use: a bundle name is one plain file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/json/record.h"
#include "engine/status.h"

namespace tavo {

struct SceneRes {
  int32_t num = 0;  // not used by the module
  std::string szName;
  std::string szBundleName;        // not used by the module
  std::string szShaderBundleName;  // not used by the module
  std::string szAnimationBundleName;
  // True: one of the module's own scenes, set up as a local scene.
  bool isLocal = false;

  static constexpr auto JsonMembers() {
    using engine::json::Field;
    return engine::json::Members(Field("num", &SceneRes::num), Field("szName", &SceneRes::szName),
                                 Field("szBundleName", &SceneRes::szBundleName),
                                 Field("szShaderBundleName", &SceneRes::szShaderBundleName),
                                 Field("szAnimationBundleName", &SceneRes::szAnimationBundleName),
                                 Field("isLocal", &SceneRes::isLocal));
  }
};

// Reads scene.json text. Fails with the reason when it is not a JSON object
// or a member has the wrong type.
engine::Result<SceneRes> ParseSceneRes(std::string_view text);

// Fails, saying why, when a name from a scene description cannot name a
// bundle file: it holds a path separator ("/" or "\"), "..", a scheme (":")
// or a control character, as written or percent-decoded (CheckPlainFileName).
// An empty name is fine here (callers decide what an empty name means).
engine::Status CheckBundleName(std::string_view name);

}  // namespace tavo
