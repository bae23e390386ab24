// Lights: data only; the renderer (engine/render) lights the scene with them.
// A directional light shines along its transform's forward (+Z).
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

enum class LightType : uint8_t { Directional = 0, Point = 1, Spot = 2 };
enum class LightShadows : uint8_t { None = 0, Hard = 1, Soft = 2 };

class Light final : public Component {
  ENGINE_COMPONENT(Light)

 public:
  LightType type = LightType::Directional;
  // RGBA, 0..1.
  Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  // Point and spot lights only: metres, and the spot's full angle in degrees.
  float range = 10.0f;
  float spotAngle = 30.0f;
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.0f;
};

}  // namespace engine
