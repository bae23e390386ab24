// Readers of a recipe entry's fields (its JSON "fields"), as the packer's
// builders use them: each takes the value at `key` or keeps a fallback when the
// key is absent, and says what is wrong otherwise.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/texture2d.h"
#include "engine/status.h"

namespace content {

// A glTF item picked by name or index: its index, -1 when absent, or an error.
template <class FindByName>
engine::Result<int> Pick(const nlohmann::json& fields, const char* key, int count, FindByName find) {
  if (!fields.contains(key)) return -1;
  const nlohmann::json& v = fields[key];
  int index = -1;
  if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    index = i >= 0 && i < count ? static_cast<int>(i) : -1;
  } else if (v.is_string()) {
    index = find(v.get<std::string>());
  }
  if (index < 0) return engine::Failure{std::string("\"") + key + "\" " + v.dump() + " names nothing in the source"};
  return index;
}

// The file name of `path` without its extension.
std::string Stem(const std::string& path);

// `fields[key]`, a JSON boolean (`fallback` when absent).
engine::Result<bool> ReadFlag(const nlohmann::json& fields, const char* key, bool fallback);

// `fields[key]`, a finite JSON number (`fallback` when absent).
engine::Result<double> ReadNumber(const nlohmann::json& fields, const char* key, double fallback);

// `fields[key]`, a non-empty JSON string, into `out` (left as it is when absent).
engine::Status ReadString(const nlohmann::json& fields, const char* key, std::string& out);

// Texture sampling settings of a recipe entry, over `t`'s current ones.
engine::Status ReadSampling(const nlohmann::json& f, engine::Texture2D& t);

// Whether `path` names a glTF file (.gltf, .glb or .vrm).
bool IsGltf(const std::string& path);

}  // namespace content
