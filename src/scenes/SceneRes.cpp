#include "scenes/SceneRes.h"

#include "core/FileNames.h"
#include "engine/json/read.h"

namespace tavo {

bool ParseSceneRes(std::string_view text, SceneRes& out, std::string& error) {
  return engine::json::Read(text, out, error);
}

std::string BundleNameProblem(std::string_view name) { return PlainFileNameProblem(name); }

}  // namespace tavo
