// Post-processing: bloom, depth of field, the custom tone mapping and a blur,
// applied to a base camera's frame by the blit pass.
//
// The renderer takes the settings of the enabled PostProcessVolume with the
// highest priority in the loaded scenes (none: no effects), less what the
// device level does not allow (render_settings.h).
#pragma once

#include "engine/component.h"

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

class PostProcessVolume final : public Component {
  ENGINE_COMPONENT(PostProcessVolume)

 public:
  PostProcessSettings settings;
  // Among enabled volumes the highest priority wins (the first found on a tie).
  float priority = 0.0f;
};

}  // namespace engine::render
