#include "engine/render/render_settings.h"

#include <algorithm>

#include "engine/game_object.h"

namespace engine::render {
namespace {

RenderQuality& Current() {
  static RenderQuality q = RenderQuality::ForDeviceLevel(2);
  return q;
}

BlendShapeMode& Mode() {
  static BlendShapeMode m = BlendShapeMode::Auto;
  return m;
}

Vec3& Ambient() {
  static Vec3 a{0.35f, 0.36f, 0.40f};
  return a;
}

}  // namespace

RenderQuality RenderQuality::ForDeviceLevel(int level) {
  RenderQuality q;
  q.deviceLevel = std::clamp(level, 0, 2);
  switch (q.deviceLevel) {
    case 0:
      q.allowBloom = false;
      q.allowDepthOfField = false;
      q.allowToneMapping = false;
      q.allowBlur = false;
      q.shadowMapSize = 0;
      q.shaderLevel = 200;
      break;
    case 1:
      // Bloom needs a second, quarter-size pass over the scene (its bright
      // part) and its blur: on a middle device the draws and the traffic cost
      // more than the glow gives. Tone mapping is applied in the main pass.
      q.allowBloom = false;
      q.allowDepthOfField = false;
      q.allowToneMapping = true;
      q.allowBlur = true;
      q.shadowMapSize = 1024;
      q.shaderLevel = 400;
      break;
    default:
      // The shadow view is fitted to the casters, so 1024 texels already give
      // the room's seated players a sharper edge than the screen shows; a
      // 2048 map would cost four times the traffic for no visible gain.
      q.shadowMapSize = 1024;
      q.shaderLevel = 600;
      break;
  }
  return q;
}

PostProcessSettings RenderQuality::Allowed(const PostProcessSettings& asked) const {
  PostProcessSettings s = asked;
  s.bloom = s.bloom && allowBloom;
  s.depthOfField = s.depthOfField && allowDepthOfField;
  s.toneMapping = s.toneMapping && allowToneMapping;
  s.blur = s.blur && allowBlur;
  return s;
}

namespace RenderSettings {

const RenderQuality& Quality() { return Current(); }
void SetQuality(const RenderQuality& quality) { Current() = quality; }

PostProcessSettings ActivePostProcess() {
  const PostProcessVolume* best = nullptr;
  for (const PostProcessVolume* v : FindObjectsOfType<PostProcessVolume>()) {
    if (!v->Enabled()) continue;
    if (best == nullptr || v->priority > best->priority) best = v;
  }
  return best != nullptr ? best->settings : PostProcessSettings{};
}

BlendShapeMode GetBlendShapeMode() { return Mode(); }
void SetBlendShapeMode(BlendShapeMode mode) { Mode() = mode; }

Vec3 AmbientColor() { return Ambient(); }
void SetAmbientColor(const Vec3& color) { Ambient() = color; }

}  // namespace RenderSettings
}  // namespace engine::render
