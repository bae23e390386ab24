// Post-processing: bloom, depth of field, the custom tone mapping and a blur,
// applied to a base camera's frame by the blit pass; and the render quality
// of each device level.
//
// The renderer takes the settings of the enabled PostProcessVolume with the
// highest priority in the loaded scenes (none: no effects). The quality of a
// device level (docs/RENDERING.md) says which effects that level may run and
// the shadow map size; effects a level does not allow stay off whatever the
// volume asks.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace engine::render {

struct PostProcessSettings {
  // Bloom: the light above `bloomThreshold` (linear), blurred and added back.
  bool bloom = false;
  float bloomThreshold = 0.9f;
  float bloomIntensity = 0.6f;
  // Depth of field: sharp within focusRange metres of focusDistance, blurred
  // up to maxBlur pixels (at 720 pixels wide) beyond.
  bool depthOfField = false;
  float focusDistance = 2.0f;
  float focusRange = 1.5f;
  float maxBlur = 6.0f;
  // The custom tone mapping: exposure, then a filmic curve with a soft
  // shoulder, then a saturation and contrast touch.
  bool toneMapping = false;
  float exposure = 1.0f;
  float saturation = 1.05f;
  float contrast = 1.05f;
  // A full-frame Gaussian blur (behind panels): radius in pixels at 720 wide.
  bool blur = false;
  float blurRadius = 8.0f;
};

// What a device level allows.
struct RenderQuality {
  int deviceLevel = 2;
  bool allowBloom = true;
  bool allowDepthOfField = true;
  bool allowToneMapping = true;
  bool allowBlur = true;
  // The directional light's shadow map size in texels; 0 turns shadows off.
  int shadowMapSize = 2048;
  // The shader level (Shader::maximumLOD) the quality profile gives shaders.
  int shaderLevel = 600;
  // Device levels 0 (low), 1 (middle), 2 (high); others are clamped.
  static RenderQuality ForDeviceLevel(int level);
  // The effects of `asked` that this level allows.
  PostProcessSettings Allowed(const PostProcessSettings& asked) const;
};

class PostProcessVolume final : public Component {
  ENGINE_COMPONENT(PostProcessVolume)

 public:
  PostProcessSettings settings;
  // Among enabled volumes the highest priority wins (the first found on a tie).
  float priority = 0.0f;
};

namespace RenderSettings {
// The quality in force (the high level until set).
const RenderQuality& Quality();
void SetQuality(const RenderQuality& quality);
// The settings of the winning volume in the loaded scenes (defaults: all off).
PostProcessSettings ActivePostProcess();
// The ambient light added to every lit surface (linear RGB).
Vec3 AmbientColor();
void SetAmbientColor(const Vec3& color);
}  // namespace RenderSettings

}  // namespace engine::render
