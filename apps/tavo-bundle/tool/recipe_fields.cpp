#include "tool/recipe_fields.h"

#include <cmath>
#include <filesystem>
#include <map>

namespace content {

using nlohmann::json;

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

bool ReadFlag(const json& fields, const char* key, bool fallback, bool& out, std::string& error) {
  out = fallback;
  if (!fields.contains(key)) return true;
  if (!fields[key].is_boolean()) {
    error = std::string("\"") + key + "\" must be true or false";
    return false;
  }
  out = fields[key].get<bool>();
  return true;
}

bool ReadNumber(const json& fields, const char* key, double fallback, double& out, std::string& error) {
  out = fallback;
  if (!fields.contains(key)) return true;
  if (!fields[key].is_number() || !std::isfinite(fields[key].get<double>())) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  out = fields[key].get<double>();
  return true;
}

bool ReadString(const json& fields, const char* key, std::string& out, std::string& error) {
  if (!fields.contains(key)) return true;
  if (!fields[key].is_string() || fields[key].get<std::string>().empty()) {
    error = std::string("\"") + key + "\" must be a non-empty string";
    return false;
  }
  out = fields[key].get<std::string>();
  return true;
}

// Texture sampling settings of a recipe entry, over `t`'s current ones.
bool ReadSampling(const json& f, engine::Texture2D& t, std::string& error) {
  static const std::map<std::string, engine::TextureWrapMode> kWrap = {{"repeat", engine::TextureWrapMode::Repeat},
                                                                       {"clamp", engine::TextureWrapMode::Clamp},
                                                                       {"mirror", engine::TextureWrapMode::Mirror}};
  static const std::map<std::string, engine::FilterMode> kFilter = {{"point", engine::FilterMode::Point},
                                                                    {"bilinear", engine::FilterMode::Bilinear},
                                                                    {"trilinear", engine::FilterMode::Trilinear}};
  if (f.contains("wrap")) {
    const auto it = f["wrap"].is_string() ? kWrap.find(f["wrap"].get<std::string>()) : kWrap.end();
    if (it == kWrap.end()) {
      error = "\"wrap\" must be \"repeat\", \"clamp\" or \"mirror\"";
      return false;
    }
    t.wrapMode = it->second;
  }
  if (f.contains("filter")) {
    const auto it = f["filter"].is_string() ? kFilter.find(f["filter"].get<std::string>()) : kFilter.end();
    if (it == kFilter.end()) {
      error = "\"filter\" must be \"point\", \"bilinear\" or \"trilinear\"";
      return false;
    }
    t.filterMode = it->second;
  }
  return ReadFlag(f, "mipmaps", t.mipmaps, t.mipmaps, error) && ReadFlag(f, "linear", t.linear, t.linear, error);
}

bool IsGltf(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  return ext == ".gltf" || ext == ".glb" || ext == ".vrm";
}

}  // namespace content
