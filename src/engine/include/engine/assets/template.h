// Templates (prefabs) and scene templates: trees of scene-object descriptions
// that instantiating turns into live objects (instantiate.h).
//
// A node has a name, an active flag, a local position / rotation / scale,
// component descriptions and child nodes. A component description names a
// registered component type (component_registry.h) and carries its settings
// as named values of a few kinds, references to assets by entry name and type,
// and references to nodes of the same template by path. A prefab (Template)
// has one root node; a scene template (SceneTemplate) has any number.
//
// Node paths: names from a root node down, joined by "/", the root's own name
// first ("Avatar/Armature/Hips"). With several nodes of one name the first in
// child order is meant.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math.h"
#include "engine/status.h"

namespace engine {

// A reference to an asset by entry name and type. Loading the template from a
// bundle resolves it (same bundle first, then the other open bundles); `asset`
// stays empty when nothing of that name and type was found.
struct AssetReference {
  AssetType type = AssetType::Mesh;
  std::string name;
  std::shared_ptr<Asset> asset;
};

struct ComponentDescription {
  // The registered type name ("SkinnedMeshRenderer").
  std::string type;
  bool enabled = true;
  // Named settings, by kind. Colours and vectors are Vec4 (xyz plus w).
  std::map<std::string, double, std::less<>> numbers;
  std::map<std::string, std::string, std::less<>> strings;
  std::map<std::string, Vec4, std::less<>> vectors;
  std::map<std::string, std::vector<float>, std::less<>> floatLists;
  // Asset references by setting name, in order ("materials" → 2 materials).
  std::map<std::string, std::vector<AssetReference>, std::less<>> assets;
  // Node paths by setting name, in order ("bones" → 52 paths).
  std::map<std::string, std::vector<std::string>, std::less<>> nodes;

  double Number(std::string_view key, double fallback) const;
  std::string_view String(std::string_view key) const;
  Vec4 Vector(std::string_view key, const Vec4& fallback) const;
  const std::vector<float>* FloatList(std::string_view key) const;
  const std::vector<AssetReference>* Assets(std::string_view key) const;
  const std::vector<std::string>* Nodes(std::string_view key) const;
  // The first resolved asset of a setting, cast to T; nullptr when absent.
  template <class T>
  std::shared_ptr<T> FirstAsset(std::string_view key) const {
    const auto* refs = Assets(key);
    if (refs == nullptr || refs->empty()) return nullptr;
    return AssetCast<T>(refs->front().asset);
  }
};

struct TemplateNode {
  std::string name;
  bool active = true;
  Vec3 localPosition{0.0f};
  Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale{1.0f};
  std::vector<ComponentDescription> components;
  std::vector<TemplateNode> children;
};

class Template final : public Asset {
 public:
  // The type LoadAsset<Template> asks for; scene templates are loaded by
  // AssetType::SceneTemplate.
  static constexpr AssetType kType = AssetType::Template;

  // `type` is AssetType::Template (a prefab) or AssetType::SceneTemplate.
  explicit Template(std::string name = {}, AssetType type = AssetType::Template);

  AssetType Type() const override { return type_; }

  std::vector<TemplateNode> roots;

  // The node at a path (see above), or nullptr.
  const TemplateNode* FindNode(std::string_view path) const;

  // Fine when the template is usable; otherwise fails with the first rule it breaks
  // (a prefab without exactly one root, an empty component type, a node
  // reference that names no node, a scale or position that is not finite).
  Status Validate() const;

  std::shared_ptr<Template> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }

 private:
  AssetType type_;
};

}  // namespace engine
