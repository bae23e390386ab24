// The engine's own component types in the component registry.
#pragma once

namespace engine::assets {

// MeshFilter, MeshRenderer, SkinnedMeshRenderer, Camera, Light, Animator.
void RegisterBuiltInComponents();

}  // namespace engine::assets
