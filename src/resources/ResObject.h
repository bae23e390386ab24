// What the resource manager hands out: an instantiated scene object (from a
// template), an asset of the requester's own (a copy), or the shared asset
// (animator controllers, shaders). Empty for scene and bundle resources.
//
// It keeps the handed-out object's instance id, so an object destroyed by its
// holder can still be given back and counted down.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/assets/asset.h"
#include "engine/game_object.h"
#include "engine/object.h"

namespace tavo {

class ResObject {
 public:
  ResObject() = default;
  // Implicit, so a holder of the plain object can give it back.
  ResObject(engine::GameObject* instance)
      : gameObject_(instance), instanceId_(instance != nullptr ? instance->InstanceId() : 0) {}
  template <class T, class = std::enable_if_t<std::is_base_of_v<engine::Asset, T>>>
  ResObject(std::shared_ptr<T> asset)
      : asset_(std::move(asset)), instanceId_(asset_ ? asset_->InstanceId() : 0) {}

  // The scene object, while it lives; nullptr otherwise.
  engine::GameObject* gameObject() const { return gameObject_.Get(); }
  // The asset (also after it was destroyed: check Destroyed()).
  const std::shared_ptr<engine::Asset>& asset() const { return asset_; }
  // The asset as a T; nullptr when it is not one or there is none.
  template <class T>
  std::shared_ptr<T> As() const {
    return engine::AssetCast<T>(asset_);
  }
  // The live object, whichever kind; nullptr when empty or destroyed.
  engine::Object* Get() const {
    if (engine::GameObject* go = gameObject()) return go;
    return asset_ && !asset_->Destroyed() ? asset_.get() : nullptr;
  }
  explicit operator bool() const { return Get() != nullptr; }
  // 0 when empty.
  int32_t InstanceId() const { return instanceId_; }

 private:
  engine::Handle<engine::GameObject> gameObject_;
  std::shared_ptr<engine::Asset> asset_;
  int32_t instanceId_ = 0;
};

}  // namespace tavo
