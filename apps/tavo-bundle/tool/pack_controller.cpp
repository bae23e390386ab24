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

engine::Status Packer::BuildController(const AssetSpec& desc) {
  engine::AnimatorController c(desc.name);
  const json& f = desc.fields;
  if (!f.contains("states") || !f["states"].is_array()) {
    return engine::Failure{"needs a \"states\" list"};
  }
  std::set<std::string> names;
  for (const json& s : f["states"]) {
    engine::AnimatorState state;
    double speed = 1.0;
    std::string clip;
    const engine::Status read = [&]() -> engine::Status {
      const engine::Failure bad{"each state needs a \"name\" (and may have \"clip\" and \"speed\")"};
      if (!s.is_object()) return bad;
      if (engine::Status name = ReadString(s, "name", state.name); !name) return name;
      if (state.name.empty()) return bad;
      if (engine::Status named = ReadString(s, "clip", clip); !named) return named;
      const engine::Result<double> rate = ReadNumber(s, "speed", 1.0);
      if (!rate) return rate.ToStatus();
      speed = *rate;
      return {};
    }();
    if (!read) return read;
    for (const auto& [key, value] : s.items()) {
      if (key != "name" && key != "clip" && key != "speed") {
        return engine::Failure{"unknown state key \"" + key + "\""};
      }
    }
    if (!names.insert(state.name).second) {
      return engine::Failure{"state \"" + state.name + "\" is listed twice"};
    }
    if (!clip.empty()) state.clip = std::make_shared<engine::AnimationClip>(clip);
    state.speed = static_cast<float>(speed);
    c.states.push_back(std::move(state));
  }
  if (engine::Status read = ReadString(f, "default", c.defaultState); !read) return read;
  if (c.defaultState.empty() && !c.states.empty()) c.defaultState = c.states.front().name;
  if (!c.defaultState.empty() && c.FindState(c.defaultState) == nullptr) {
    return engine::Failure{"\"default\" names no state"};
  }
  return Add(c, desc.compression);
}

engine::Status Packer::BuildOverride(const AssetSpec& desc) {
  std::string base;
  if (engine::Status read = ReadString(desc.fields, "base", base); !read) return read;
  if (base.empty()) return engine::Failure{"needs a \"base\" controller"};
  engine::AnimatorOverrideController c(std::make_shared<engine::AnimatorController>(base), desc.name);
  const json clips = desc.fields.value("clips", json::object());
  if (!clips.is_object()) {
    return engine::Failure{"\"clips\" must map clip names to clip entries"};
  }
  for (const auto& [original, replacement] : clips.items()) {
    if (original.empty() || !replacement.is_string() || replacement.get<std::string>().empty()) {
      return engine::Failure{"\"clips\" must map clip names to clip entries"};
    }
    c.SetClip(original, std::make_shared<engine::AnimationClip>(replacement.get<std::string>()));
  }
  return Add(c, desc.compression);
}

}  // namespace content
