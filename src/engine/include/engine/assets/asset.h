// Assets: shared engine objects loaded from bundles or made in code.
//
// Assets are held by std::shared_ptr and shared by everyone who uses them
// (renderers, materials, the resource manager). Destroying an asset is done on
// purpose (Object::Invalidate, or unloading its bundle with destruction): every
// Handle to it reads as empty from then on, and the memory goes with the last
// shared_ptr. Instances are never shared: Clone() makes an independent copy
// with the same name and data (the shared assets it points to, such as a
// material's textures, stay shared).
// Main thread only, except that a freshly built asset nobody else can see may
// be handed from a worker to the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/object.h"

namespace engine {

// The kinds of asset a bundle can hold. The numbers are written into bundle
// files: never renumber.
enum class AssetType : uint8_t {
  Mesh = 1,
  Material = 2,
  Shader = 3,
  Texture2D = 4,
  AnimationClip = 5,
  AnimatorController = 6,
  AnimatorOverrideController = 7,
  TextAsset = 8,
  Template = 9,       // a prefab: one root node
  SceneTemplate = 10, // a scene held in a bundle: its root nodes
  Manifest = 11,      // the manifest bundle's list of bundles
};

// "mesh", "material", "shader", "texture", "clip", "controller", "override",
// "text", "template", "scene", "manifest".
std::string_view AssetTypeName(AssetType type);
// The type of a name above; nothing for an unknown name.
std::optional<AssetType> AssetTypeFromName(std::string_view name);
// The type of a stored number; nothing for a number no type has.
std::optional<AssetType> AssetTypeFromCode(uint32_t code);

class Asset : public Object {
 public:
  explicit Asset(std::string name = {}) : Object(std::move(name)) {}
  virtual AssetType Type() const = 0;
  // An independent copy of this asset (same name, same data).
  virtual std::shared_ptr<Asset> Clone() const = 0;
};

// Declares the asset type of a class: its static kType and Type().
#define ENGINE_ASSET(TypeValue)                                              \
 public:                                                                     \
  static constexpr ::engine::AssetType kType = ::engine::AssetType::TypeValue; \
  ::engine::AssetType Type() const override { return kType; }

// Checked downcast of a shared asset; empty when it is not a T (or is empty).
template <class T>
std::shared_ptr<T> AssetCast(const std::shared_ptr<Asset>& asset) {
  return std::dynamic_pointer_cast<T>(asset);
}

}  // namespace engine
