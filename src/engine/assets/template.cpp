#include "engine/assets/template.h"

#include <cmath>

namespace engine {
namespace {

template <class Map>
auto Lookup(const Map& map, std::string_view key) -> const typename Map::mapped_type* {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

const TemplateNode* FindIn(const std::vector<TemplateNode>& nodes, std::string_view path) {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (const TemplateNode& n : nodes) {
    if (n.name != head) continue;
    if (slash == std::string_view::npos) return &n;
    return FindIn(n.children, path.substr(slash + 1));
  }
  return nullptr;
}

bool Finite(const float* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

Status CheckNode(const Template& t, const TemplateNode& node, const std::string& path) {
  if (!Finite(&node.localPosition.x, 3) || !Finite(&node.localRotation.x, 4) || !Finite(&node.localScale.x, 3)) {
    return Failure{"node '" + path + "': transform is not finite"};
  }
  for (const ComponentDescription& c : node.components) {
    if (c.type.empty()) return Failure{"node '" + path + "': component without a type"};
    for (const auto& [key, paths] : c.nodes) {
      for (const std::string& p : paths) {
        if (!p.empty() && t.FindNode(p) == nullptr) {
          return Failure{"node '" + path + "': " + c.type + "." + key + " names no node '" + p + "'"};
        }
      }
    }
  }
  for (const TemplateNode& child : node.children) {
    if (Status checked = CheckNode(t, child, path + "/" + child.name); !checked) return checked;
  }
  return {};
}

}  // namespace

double ComponentDescription::Number(std::string_view key, double fallback) const {
  const double* v = Lookup(numbers, key);
  return v == nullptr ? fallback : *v;
}

std::string_view ComponentDescription::String(std::string_view key) const {
  const std::string* v = Lookup(strings, key);
  return v == nullptr ? std::string_view() : std::string_view(*v);
}

Vec4 ComponentDescription::Vector(std::string_view key, const Vec4& fallback) const {
  const Vec4* v = Lookup(vectors, key);
  return v == nullptr ? fallback : *v;
}

const std::vector<float>* ComponentDescription::FloatList(std::string_view key) const {
  return Lookup(floatLists, key);
}

const std::vector<AssetReference>* ComponentDescription::Assets(std::string_view key) const {
  return Lookup(assets, key);
}

const std::vector<std::string>* ComponentDescription::Nodes(std::string_view key) const { return Lookup(nodes, key); }

Template::Template(std::string name, AssetType type) : Asset(std::move(name)), type_(type) {}

const TemplateNode* Template::FindNode(std::string_view path) const { return FindIn(roots, path); }

Status Template::Validate() const {
  if (type_ != AssetType::Template && type_ != AssetType::SceneTemplate) return Failure{"not a template type"};
  if (type_ == AssetType::Template && roots.size() != 1) {
    return Failure{"a prefab needs exactly one root node, it has " + std::to_string(roots.size())};
  }
  for (const TemplateNode& root : roots) {
    if (Status checked = CheckNode(*this, root, root.name); !checked) return checked;
  }
  return {};
}

std::shared_ptr<Template> Template::Copy() const {
  auto t = std::make_shared<Template>(Name(), type_);
  t->roots = roots;
  return t;
}

}  // namespace engine
