// The first scene, built in: the application root, the host message handler,
// the main loop and the UI root with its layers. Its objects survive scene loads.
#pragma once

#include <array>
#include <string_view>

namespace tavo {

inline constexpr std::string_view kFirstSceneName = "Launch";
inline constexpr std::string_view kUIRootPath = "UISystem/Canvas/uiRoot/";
inline constexpr std::array<std::string_view, 5> kUILayers = {"Bottom", "Panel", "Top", "Loading", "NetError"};

// Registers the first scene with the engine (and the other built-in scenes).
void RegisterBuiltInScenes();

}  // namespace tavo
