// The component registry: how a component description of a template becomes
// a live component.
//
// Each type name has a factory (adds the component to an object) and a reader
// (applies the description's settings to it). The engine registers its own
// components (MeshFilter, MeshRenderer, SkinnedMeshRenderer, Camera, Light,
// Animator) on first use; other areas register theirs at start-up. Main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/assets/template.h"
#include "engine/component.h"
#include "engine/game_object.h"

namespace engine {

class Transform;

// Node lookup for readers: the instantiated transform of a template node path,
// or nullptr when the path names no node of the instance.
class InstanceNodes {
 public:
  virtual ~InstanceNodes() = default;
  virtual Transform* Find(std::string_view path) const = 0;
};

using ComponentFactory = std::function<Component*(GameObject&)>;
// Reads what it knows from the description; missing settings keep their
// defaults, values out of range are clamped or left out. Never throws.
using ComponentReader = std::function<void(Component&, const ComponentDescription&, const InstanceNodes&)>;

namespace ComponentRegistry {
// Registers a type; a second registration of a name replaces the first.
void Register(std::string typeName, ComponentFactory factory, ComponentReader reader);
bool Has(std::string_view typeName);
// Adds a component of the description's type to `object`, not yet read.
// nullptr, with a warning naming the type and object, when the type is not
// registered. Instantiation adds every component of a tree first and reads
// them afterwards, so a reader may refer to components on other nodes.
Component* Add(GameObject& object, const ComponentDescription& description);
// Applies the description to a component made by Add (enabled flag included).
void Read(Component& component, const ComponentDescription& description, const InstanceNodes& nodes);
}  // namespace ComponentRegistry

// Registers component type T under T::kTypeName with the given reader.
template <class T>
void RegisterComponent(std::function<void(T&, const ComponentDescription&, const InstanceNodes&)> reader) {
  ComponentRegistry::Register(
      std::string(T::kTypeName), [](GameObject& g) -> Component* { return g.AddComponent<T>(); },
      [reader = std::move(reader)](Component& c, const ComponentDescription& d, const InstanceNodes& n) {
        reader(static_cast<T&>(c), d, n);
      });
}

}  // namespace engine
