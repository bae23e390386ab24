/*
 * Turns scene.json text into a SceneRes, handing a read error back unchanged, and holds bundle
 * names to the plain-file-name rule.
 */
#include "scenes/SceneRes.h"

#include "core/FileNames.h"
#include "engine/json/read.h"

namespace tavo {

engine::Result<SceneRes> ParseSceneRes(std::string_view text) {
  SceneRes out;
  if (engine::Status read = engine::json::Read(text, out); !read) return read;
  return out;
}

engine::Status CheckBundleName(std::string_view name) { return CheckPlainFileName(name); }

}  // namespace tavo
