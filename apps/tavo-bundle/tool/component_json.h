// Component descriptions written in a recipe, for template nodes:
//
//   {"node": "Avatar/Armature", "type": "Animator", "enabled": true,
//    "numbers": {"speed": 1}, "strings": {...}, "vectors": {"color": [1, 1, 1, 1]},
//    "floatLists": {...}, "assets": {"controller": [{"type": "controller", "name": "Body"}]},
//    "nodes": {"bones": ["Avatar/Armature/Hips"]}}
//
// "node" is the path of the template node that gets the component.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/template.h"
#include "engine/status.h"

namespace content {

// Reads one description; the reason when it breaks the format.
engine::Status ReadComponentJson(const nlohmann::json& j, std::string& nodePath, engine::ComponentDescription& out);

// Adds a description to the node at `path` (see Template). False when no
// node has that path.
bool AttachComponent(engine::Template& t, const std::string& path, engine::ComponentDescription description);

}  // namespace content
