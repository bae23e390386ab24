// The first scene, built in: the application root, the host message handler,
// the main loop and the UI root with its layers. Its objects survive scene loads.
#pragma once

#include <string_view>

namespace tavo {

inline constexpr std::string_view kFirstSceneName = "Launch";

// Fills the module's tables (ModuleTables.h), then registers the first scene
// with the engine (and the other built-in scenes).
void RegisterBuiltInScenes();

}  // namespace tavo
