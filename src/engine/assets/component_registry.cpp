#include "engine/assets/component_registry.h"

#include <map>

#include "builtin_components.h"
#include "engine/log.h"

namespace engine::ComponentRegistry {
namespace {

struct Entry {
  ComponentFactory factory;
  ComponentReader reader;
};

struct Registry {
  std::map<std::string, Entry, std::less<>> entries;
  bool builtIns = false;
};

std::map<std::string, Entry, std::less<>>& Entries() {
  static Registry r;
  if (!r.builtIns) {
    // Set first: the built-in registrations come back through Entries().
    r.builtIns = true;
    assets::RegisterBuiltInComponents();
  }
  return r.entries;
}

}  // namespace

void Register(std::string typeName, ComponentFactory factory, ComponentReader reader) {
  Entries().insert_or_assign(std::move(typeName), Entry{std::move(factory), std::move(reader)});
}

bool Has(std::string_view typeName) { return Entries().find(typeName) != Entries().end(); }

Component* Add(GameObject& object, const ComponentDescription& description) {
  auto it = Entries().find(description.type);
  if (it == Entries().end()) {
    Log::Warning("Instantiate: unknown component type '" + description.type + "' on '" + object.Name() +
                 "' left out");
    return nullptr;
  }
  return it->second.factory(object);
}

void Read(Component& component, const ComponentDescription& description, const InstanceNodes& nodes) {
  auto it = Entries().find(description.type);
  if (it == Entries().end()) return;
  if (it->second.reader) it->second.reader(component, description, nodes);
  component.SetEnabled(description.enabled);
}

}  // namespace engine::ComponentRegistry
