// What one frame draws, gathered from the loaded scenes (private to render).
//
// Backend-neutral: the cameras in drawing order, each mesh to draw with its
// materials, world matrix, skinning matrices and blend-shape weights, and the
// directional light.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/camera.h"
#include "engine/assets/light.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/math.h"
#include "engine/render/raycast.h"

namespace engine::render {

struct RenderItem {
  // The component drawn (its instance id keys per-renderer GPU state).
  const engine::Renderer* renderer = nullptr;
  std::shared_ptr<Mesh> mesh;
  // One per sub-mesh; sub-meshes past the list use the last material.
  std::vector<std::shared_ptr<Material>> materials;
  Mat4 model{1.0f};
  // Skinned: per bone, the bone's world matrix times its bind pose.
  std::vector<Mat4> skin;
  // Blend-shape weights (0..100), or nullptr.
  const std::vector<float>* weights = nullptr;
  bool castShadows = true;
  bool receiveShadows = true;
  // The world box around the item as drawn this frame (BoundItems, in the
  // frame step); `bounded` false for a mesh nothing can draw.
  Bounds bounds;
  bool bounded = false;
};

struct DirectionalLight {
  bool present = false;
  // The direction the light travels (unit, world).
  Vec3 direction{0.0f, -1.0f, 0.0f};
  // Colour times intensity, linear.
  Vec3 color{1.0f};
  bool shadows = false;
  float shadowStrength = 1.0f;
};

struct FrameScene {
  // Enabled base cameras in increasing depth.
  std::vector<Camera*> baseCameras;
  std::vector<RenderItem> items;
  DirectionalLight light;
};

void GatherFrame(FrameScene& out);

// The overlay cameras of a base camera's stack that are enabled and active.
std::vector<Camera*> StackOf(const Camera& base);

}  // namespace engine::render
