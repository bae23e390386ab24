#pragma once

namespace tavo_host {
// Registers the dump members "sceneProcess" (the switch step's name),
// "currentScene" (the current scene's name, "" for none) and "faceScene"
// (the name of the scene that receives face data) and
// "sceneAnimationBundle" ({"name", "path"}: the animation bundle a remote
// scene came with, both empty otherwise).
void RegisterSceneState();
}  // namespace tavo_host
