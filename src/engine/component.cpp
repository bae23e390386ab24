#include "engine/component.h"

#include "engine/game_object.h"
#include "engine/player_loop.h"
#include "guarded.h"
#include "update_list.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const {
  return game_object_ != nullptr ? game_object_->transform() : nullptr;
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && game_object_ != nullptr && !Destroyed() && game_object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (game_object_ == nullptr || Destroyed()) return;
  UpdateList::Changed();
  const bool should = IsActiveAndEnabled() && awoken_;
  if (should && !live_enabled_) {
    live_enabled_ = true;
    Guarded(this, "OnEnable", [&] { OnEnable(); });
  } else if (!should && live_enabled_) {
    live_enabled_ = false;
    Guarded(this, "OnDisable", [&] { OnDisable(); });
  }
}

void Component::StartRoutine(Routine routine) {
  auto handle = routine.Release();
  if (!handle) return;
  PlayerLoop::AddRoutine(this, handle.address());
}

}  // namespace engine
