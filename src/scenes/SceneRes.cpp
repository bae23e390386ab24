#include "scenes/SceneRes.h"

#include "engine/json/read.h"

namespace tavo {

bool ParseSceneRes(std::string_view text, SceneRes& out, std::string& error) {
  return engine::json::Read(text, out, error);
}

std::string BundleNameProblem(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return "it holds a path separator";
  }
  if (name.find("..") != std::string_view::npos) return "it holds \"..\"";
  if (name.find(':') != std::string_view::npos) return "it holds a scheme (\":\")";
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "it holds a control character";
  }
  return {};
}

}  // namespace tavo
