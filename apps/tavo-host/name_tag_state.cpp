// Name tags in state dumps: where each one is on screen and whether it is drawn.
#include "name_tag_state.h"

#include "chatroom/PlayerTitle.h"
#include "dump.h"
#include "engine/game_object.h"

namespace tavo_host {
namespace {

void Describe(const engine::GameObject& go, nlohmann::json& o) {
  const auto* title = go.GetComponent<tavo::PlayerTitle>();
  if (title == nullptr || title->Destroyed()) return;
  const std::array<float, 4> r = title->ScreenRect();
  o["rect"] = nlohmann::json::array({r[0], r[1], r[2], r[3]});
  o["visible"] = title->Visible();
}

}  // namespace

void RegisterNameTagState() { RegisterObjectDescriber(&Describe); }

}  // namespace tavo_host
