#include "tool/recipe_fields.h"

#include <cmath>
#include <filesystem>
#include <map>

namespace content {

using nlohmann::json;

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

engine::Result<bool> ReadFlag(const json& fields, const char* key, bool fallback) {
  if (!fields.contains(key)) return fallback;
  if (!fields[key].is_boolean()) return engine::Failure{std::string("\"") + key + "\" must be true or false"};
  return fields[key].get<bool>();
}

engine::Result<double> ReadNumber(const json& fields, const char* key, double fallback) {
  if (!fields.contains(key)) return fallback;
  if (!fields[key].is_number() || !std::isfinite(fields[key].get<double>())) {
    return engine::Failure{std::string("\"") + key + "\" must be a number"};
  }
  return fields[key].get<double>();
}

engine::Status ReadString(const json& fields, const char* key, std::string& out) {
  if (!fields.contains(key)) return {};
  if (!fields[key].is_string() || fields[key].get<std::string>().empty()) {
    return engine::Failure{std::string("\"") + key + "\" must be a non-empty string"};
  }
  out = fields[key].get<std::string>();
  return {};
}

// Texture sampling settings of a recipe entry, over `t`'s current ones.
engine::Status ReadSampling(const json& f, engine::Texture2D& t) {
  static const std::map<std::string, engine::TextureWrapMode> kWrap = {{"repeat", engine::TextureWrapMode::Repeat},
                                                                       {"clamp", engine::TextureWrapMode::Clamp},
                                                                       {"mirror", engine::TextureWrapMode::Mirror}};
  static const std::map<std::string, engine::FilterMode> kFilter = {{"point", engine::FilterMode::Point},
                                                                    {"bilinear", engine::FilterMode::Bilinear},
                                                                    {"trilinear", engine::FilterMode::Trilinear}};
  if (f.contains("wrap")) {
    const auto it = f["wrap"].is_string() ? kWrap.find(f["wrap"].get<std::string>()) : kWrap.end();
    if (it == kWrap.end()) return engine::Failure{"\"wrap\" must be \"repeat\", \"clamp\" or \"mirror\""};
    t.wrapMode = it->second;
  }
  if (f.contains("filter")) {
    const auto it = f["filter"].is_string() ? kFilter.find(f["filter"].get<std::string>()) : kFilter.end();
    if (it == kFilter.end()) return engine::Failure{"\"filter\" must be \"point\", \"bilinear\" or \"trilinear\""};
    t.filterMode = it->second;
  }
  const engine::Result<bool> mipmaps = ReadFlag(f, "mipmaps", t.mipmaps);
  if (!mipmaps) return mipmaps.ToStatus();
  t.mipmaps = *mipmaps;
  const engine::Result<bool> linear = ReadFlag(f, "linear", t.linear);
  if (!linear) return linear.ToStatus();
  t.linear = *linear;
  return {};
}

bool IsGltf(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  return ext == ".gltf" || ext == ".glb" || ext == ".vrm";
}

}  // namespace content
