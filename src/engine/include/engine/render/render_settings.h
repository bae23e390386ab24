// Render settings: the quality of each device level, the ambient light and
// where blend shapes are applied. Main thread.
//
// The quality of a device level (docs/RENDERING.md) says which post-processing
// effects that level may run, the shadow map size and the shader level;
// effects a level does not allow stay off whatever the volume asks.
#pragma once

#include "engine/math.h"
#include "engine/render/post_process.h"

namespace engine::render {

// What a device level allows.
struct RenderQuality {
  int deviceLevel = 2;
  bool allowBloom = true;
  bool allowDepthOfField = true;
  bool allowToneMapping = true;
  bool allowBlur = true;
  // The directional light's shadow map size in texels; 0 turns shadows off.
  int shadowMapSize = 1024;
  // The shader level (Shader::maximumLOD) the quality profile gives shaders.
  int shaderLevel = 600;
  // Device levels 0 (low), 1 (middle), 2 (high); others are clamped.
  static RenderQuality ForDeviceLevel(int level);
  // The effects of `asked` that this level allows.
  PostProcessSettings Allowed(const PostProcessSettings& asked) const;
};

// Blend shapes: added on the CPU into streamed vertex buffers (sparse deltas,
// non-zero weights only), or in the vertex shader from sparse delta textures;
// Auto (the default): the GPU where the renderer runs on a device GPU, the
// CPU on a software rasterizer (docs/QUALITY.md).
enum class BlendShapeMode { Auto, Cpu, Gpu };

namespace RenderSettings {
// The quality in force (the high level until set).
const RenderQuality& Quality();
void SetQuality(const RenderQuality& quality);
// The settings of the winning volume in the loaded scenes (defaults: all off).
PostProcessSettings ActivePostProcess();
// Where blend shapes are applied (docs/RENDERING.md has the measurements).
BlendShapeMode GetBlendShapeMode();
void SetBlendShapeMode(BlendShapeMode mode);
// The ambient light added to every lit surface (linear RGB).
Vec3 AmbientColor();
void SetAmbientColor(const Vec3& color);
}  // namespace RenderSettings

}  // namespace engine::render
