// Resource type codes, as requesters pass them, and how the resource manager
// treats each: what a load hands out, what giving back does, and which kind
// of bundle entry it reads.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/assets/asset.h"

namespace tavo {

struct TypeInts {
  static constexpr int32_t Object = 0;      // any engine object
  static constexpr int32_t GameObject = 1;  // template scene object
  static constexpr int32_t Sprite = 2;
  static constexpr int32_t Material = 3;
  static constexpr int32_t TextAsset = 4;
  static constexpr int32_t Texture = 5;
  static constexpr int32_t Scene = 6;        // engine scene held in a bundle
  static constexpr int32_t Scene2 = 7;       // scene, second kind
  static constexpr int32_t AssetBundle = 8;  // the bundle itself
  static constexpr int32_t AudioClip = 9;
  static constexpr int32_t AssetBundleManifest = 10;
  static constexpr int32_t Texture2D = 11;
  static constexpr int32_t AnimationClip = 12;
  static constexpr int32_t AnimatorController = 13;
  static constexpr int32_t AnimatorOverrideController = 14;
  static constexpr int32_t Shader = 15;
};

enum class HandOut {
  Instance,     // a new instance per requester
  BundleOnly,   // nothing but the open bundle
  SharedAsset,  // the one shared asset, counted
  Nothing,      // nothing is handed out (and unknown codes)
};

constexpr HandOut HandOutOf(int32_t intType) {
  switch (intType) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 9:
    case 11:
    case 12:
    case 14:
      return HandOut::Instance;
    case 6:
    case 7:
    case 8:
      return HandOut::BundleOnly;
    case 13:
    case 15:
      return HandOut::SharedAsset;
    default:
      return HandOut::Nothing;
  }
}

// The kind of bundle entry a code reads: nothing for codes 0 and 9 (an entry
// of that name, whatever its kind: this engine has no audio clips), for the
// bundle-only codes and for unknown codes.
constexpr std::optional<engine::AssetType> EntryTypeOf(int32_t intType) {
  switch (intType) {
    case 1:
      return engine::AssetType::Template;
    case 2:
    case 5:
    case 11:
      return engine::AssetType::Texture2D;
    case 3:
      return engine::AssetType::Material;
    case 4:
      return engine::AssetType::TextAsset;
    case 10:
      return engine::AssetType::Manifest;
    case 12:
      return engine::AssetType::AnimationClip;
    case 13:
      return engine::AssetType::AnimatorController;
    case 14:
      return engine::AssetType::AnimatorOverrideController;
    case 15:
      return engine::AssetType::Shader;
    default:
      return std::nullopt;
  }
}

}  // namespace tavo
