#include "engine/assets/instantiate.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "scene_internal.h"

namespace engine {
namespace {

// The instantiated transform of every node path (the first node of a path wins).
class PathIndex final : public InstanceNodes {
 public:
  void Add(std::string path, Transform* t) { paths_.emplace(std::move(path), t); }
  Transform* Find(std::string_view path) const override {
    auto it = paths_.find(path);
    return it == paths_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::string, Transform*, std::less<>> paths_;
};

struct PendingRead {
  Component* component;
  const ComponentDescription* description;
};

// One instantiation: objects are made and components added first, then every
// component is read, then the roots are activated.
class Builder {
 public:
  GameObject* AddRoot(const TemplateNode& root, Transform* parent) {
    GameObject* g = GameObject::Create(root.name, parent);
    g->SetActive(false);
    Build(root, *g, root.name);
    roots_.emplace_back(g, root.active);
    return g;
  }

  void Finish() {
    for (const PendingRead& r : reads_) ComponentRegistry::Read(*r.component, *r.description, index_);
    for (const auto& [g, active] : roots_) g->SetActive(active);
  }

 private:
  void Build(const TemplateNode& node, GameObject& object, const std::string& path) {
    index_.Add(path, object.transform());
    Transform* t = object.transform();
    t->localPosition = node.localPosition;
    t->localRotation = node.localRotation;
    t->localScale = node.localScale;
    for (const ComponentDescription& d : node.components) {
      if (Component* c = ComponentRegistry::Add(object, d)) reads_.push_back({c, &d});
    }
    for (const TemplateNode& child : node.children) {
      GameObject* g = GameObject::Create(child.name, object.transform());
      g->SetActive(child.active);
      Build(child, *g, path + "/" + child.name);
    }
  }

  PathIndex index_;
  std::vector<PendingRead> reads_;
  std::vector<std::pair<GameObject*, bool>> roots_;
};

bool Usable(const Template& t, const char* operation) {
  const Status valid = t.Validate();
  if (valid) return true;
  Log::Error(std::string(operation) + ": template '" + t.Name() + "' is not usable: " + valid.Error());
  return false;
}

// Moves a root object made in the active scene into `scene`.
void MoveToScene(GameObject& root, Scene& scene) {
  Scene* from = root.scene();
  if (from == &scene || from == nullptr) return;
  auto& roots = SceneManagerAccess::Roots(*from);
  auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& p) { return p.get() == &root; });
  if (it == roots.end()) return;
  std::unique_ptr<GameObject> owned = std::move(*it);
  roots.erase(it);
  SceneManagerAccess::SetScene(root, &scene);
  SceneManagerAccess::Roots(scene).push_back(std::move(owned));
}

}  // namespace

GameObject* Instantiate(const Template& prefab, Transform* parent) {
  if (!Usable(prefab, "Instantiate")) return nullptr;
  if (prefab.roots.size() != 1) {
    Log::Error("Instantiate: template '" + prefab.Name() + "' has " + std::to_string(prefab.roots.size()) +
               " root nodes, one expected");
    return nullptr;
  }
  Builder builder;
  GameObject* g = builder.AddRoot(prefab.roots.front(), parent);
  builder.Finish();
  return g;
}

bool InstantiateScene(const Template& sceneTemplate, Scene& scene) {
  if (!Usable(sceneTemplate, "InstantiateScene")) return false;
  Builder builder;
  for (const TemplateNode& root : sceneTemplate.roots) MoveToScene(*builder.AddRoot(root, nullptr), scene);
  builder.Finish();
  return true;
}

}  // namespace engine
