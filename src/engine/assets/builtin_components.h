// The engine's own component types in the component registry.
#pragma once

namespace engine::assets {

// MeshFilter, MeshRenderer, SkinnedMeshRenderer, Camera, Light, Animator,
// and the UI and post-processing components (engine/ui/ui_components.h).
void RegisterBuiltInComponents();

}  // namespace engine::assets
