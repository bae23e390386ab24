// Cameras: what the renderer draws the scene from.
//
// Data only: the renderer (engine/render) draws every enabled camera, base
// cameras in increasing depth, each followed by the overlay cameras of its
// stack. The view looks along the transform's forward (+Z), +Y up.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

enum class CameraClearFlags : uint8_t { Skybox = 0, SolidColor = 1, Depth = 2, Nothing = 3 };
enum class CameraRenderType : uint8_t { Base = 0, Overlay = 1 };

class Camera final : public Component {
  ENGINE_COMPONENT(Camera)

 public:
  // Vertical field of view in degrees.
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  // RGBA, 0..1.
  Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  // Base cameras draw in increasing depth.
  float depth = 0.0f;
  // The viewport: x, y, width, height as fractions of the screen (origin at
  // the bottom-left corner).
  Vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};
  // The camera that `Main()` finds (the scene's main camera).
  bool isMainCamera = false;
  // True: this camera leaves the UI canvases out (a 3D-only camera).
  bool cullUI = false;
  CameraRenderType renderType = CameraRenderType::Base;
  // Overlay cameras drawn after this base camera, in order.
  std::vector<Handle<Camera>> cameraStack;

  // The first active, enabled camera marked isMainCamera in the loaded
  // scenes (depth-first, scene order), or nullptr.
  static Camera* Main();
};

}  // namespace engine
