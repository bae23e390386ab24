// Animator controller entries: a controller's states, and override
// controllers over a base one.
#include "tool/packer_builders.h"

#include <memory>
#include <set>
#include <string>

#include "engine/assets/animator_controller.h"
#include "tool/recipe_fields.h"

namespace content {

using nlohmann::json;

bool Packer::BuildController(const AssetSpec& desc, std::string& error) {
  engine::AnimatorController c(desc.name);
  const json& f = desc.fields;
  if (!f.contains("states") || !f["states"].is_array()) {
    error = "needs a \"states\" list";
    return false;
  }
  std::set<std::string> names;
  for (const json& s : f["states"]) {
    engine::AnimatorState state;
    double speed = 1.0;
    std::string clip;
    if (!s.is_object() || !ReadString(s, "name", state.name, error) || state.name.empty() ||
        !ReadString(s, "clip", clip, error) || !ReadNumber(s, "speed", 1.0, speed, error)) {
      if (error.empty()) error = "each state needs a \"name\" (and may have \"clip\" and \"speed\")";
      return false;
    }
    for (const auto& [key, value] : s.items()) {
      if (key != "name" && key != "clip" && key != "speed") {
        error = "unknown state key \"" + key + "\"";
        return false;
      }
    }
    if (!names.insert(state.name).second) {
      error = "state \"" + state.name + "\" is listed twice";
      return false;
    }
    if (!clip.empty()) state.clip = std::make_shared<engine::AnimationClip>(clip);
    state.speed = static_cast<float>(speed);
    c.states.push_back(std::move(state));
  }
  if (!ReadString(f, "default", c.defaultState, error)) return false;
  if (c.defaultState.empty() && !c.states.empty()) c.defaultState = c.states.front().name;
  if (!c.defaultState.empty() && c.FindState(c.defaultState) == nullptr) {
    error = "\"default\" names no state";
    return false;
  }
  return Add(c, desc.compression, error);
}

bool Packer::BuildOverride(const AssetSpec& desc, std::string& error) {
  std::string base;
  if (!ReadString(desc.fields, "base", base, error) || base.empty()) {
    if (error.empty()) error = "needs a \"base\" controller";
    return false;
  }
  engine::AnimatorOverrideController c(std::make_shared<engine::AnimatorController>(base), desc.name);
  const json clips = desc.fields.value("clips", json::object());
  if (!clips.is_object()) {
    error = "\"clips\" must map clip names to clip entries";
    return false;
  }
  for (const auto& [original, replacement] : clips.items()) {
    if (original.empty() || !replacement.is_string() || replacement.get<std::string>().empty()) {
      error = "\"clips\" must map clip names to clip entries";
      return false;
    }
    c.SetClip(original, std::make_shared<engine::AnimationClip>(replacement.get<std::string>()));
  }
  return Add(c, desc.compression, error);
}

}  // namespace content
