// Instantiating templates: copies of a template's node tree as live scene
// objects.
//
// The copy is built with its root inactive, every component is created and
// read, and only then is the root given the template's active flag, so every
// Awake / OnEnable sees a complete instance. Instances keep the node names of
// the template. The caller owns the instance like any scene object (its scene
// or parent owns it; Destroy / DestroyImmediate end it). Main thread.
#pragma once

#include "engine/assets/template.h"

namespace engine {

class GameObject;
class Scene;
class Transform;

// Instantiates a prefab's root under `parent` with the template's local values
// (nullptr: at the root of the active scene). nullptr, with an error line,
// when the template is not usable (Template::Validate).
GameObject* Instantiate(const Template& prefab, Transform* parent = nullptr);

// Instantiates every root node of a template (usually a scene template) as a
// root object of `scene`, in order. False, with an error line and nothing
// created, when the template is not usable.
bool InstantiateScene(const Template& sceneTemplate, Scene& scene);

}  // namespace engine
