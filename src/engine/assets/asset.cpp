#include "engine/assets/asset.h"

#include <array>
#include <utility>

namespace engine {
namespace {

constexpr std::array<std::pair<AssetType, std::string_view>, 11> kNames{{
    {AssetType::Mesh, "mesh"},
    {AssetType::Material, "material"},
    {AssetType::Shader, "shader"},
    {AssetType::Texture2D, "texture"},
    {AssetType::AnimationClip, "clip"},
    {AssetType::AnimatorController, "controller"},
    {AssetType::AnimatorOverrideController, "override"},
    {AssetType::TextAsset, "text"},
    {AssetType::Template, "template"},
    {AssetType::SceneTemplate, "scene"},
    {AssetType::Manifest, "manifest"},
}};

}  // namespace

std::string_view AssetTypeName(AssetType type) {
  for (const auto& [t, n] : kNames) {
    if (t == type) return n;
  }
  return "unknown";
}

std::optional<AssetType> AssetTypeFromName(std::string_view name) {
  for (const auto& [t, n] : kNames) {
    if (n == name) return t;
  }
  return std::nullopt;
}

std::optional<AssetType> AssetTypeFromCode(uint32_t code) {
  for (const auto& [t, n] : kNames) {
    if (static_cast<uint32_t>(t) == code) return t;
  }
  return std::nullopt;
}

}  // namespace engine
