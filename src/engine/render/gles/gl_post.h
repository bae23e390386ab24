// The frame targets of a base camera and the passes that put its picture on
// the screen with the post-processing effects (private to the backend).
//
// Two ways to the screen:
// - Straight: when the 3D frame has the size of the camera's viewport and no
//   effect samples the whole scene (blur, depth of field), the main pass draws
//   into the screen itself and its shaders apply the output stage (bloom, the
//   tone mapping, the sRGB encoding: the fragment library's TavoOutput block).
//   Bloom then comes from a bright pass: the scene drawn again at quarter size
//   in linear light, thresholded and blurred before the main pass samples it.
//   No full-size target is written or read but the screen.
// - Through the scene target: the main pass draws linear light into an
//   offscreen target at the render resolution (HDR when the driver can render
//   to half floats); Finish runs the effects at half and quarter size and
//   composites into the screen's viewport with the same output stage.
// Main thread, context current.
#pragma once

#include <cstdint>

#include <GLES3/gl3.h>

#include "engine/math.h"
#include "engine/render/render_settings.h"
#include "render/gles/gl_names.h"
#include "render/gles/gl_program_cache.h"

namespace engine::render::gles {

// The texture unit the main pass samples the bloom on.
inline constexpr GLint kUnitBloom = 14;

struct RenderTarget {
  GlFramebuffer fbo;
  GlTexture color;
  GlTexture depth;  // the scene's depth (sampled by depth of field), the bright pass's
  int width = 0;
  int height = 0;
};

class PostChain {
 public:
  // `hdr`: the targets hold half floats; `packedHdr`: the scene and bloom
  // targets may hold R11F_G11F_B10F (4 bytes a pixel: their alpha is never read).
  PostChain(bool hdr, bool packedHdr);
  ~PostChain();
  PostChain(const PostChain&) = delete;
  PostChain& operator=(const PostChain&) = delete;

  // Whether a frame of width x height with `settings` goes straight into
  // `viewport` (pixels) of the screen.
  static bool Straight(const PostProcessSettings& settings, const Vec4& viewport, int width, int height);

  // Straight: binds the quarter-size bloom target for the bright pass,
  // cleared to `background` (linear).
  void BeginBright(int width, int height, const Vec3& background);
  // Straight: thresholds and blurs what the bright pass drew.
  void FinishBright(const PostProcessSettings& settings, ProgramCache& programs);
  // Straight: binds the screen's `viewport`, the output stage for `settings`
  // and (after a bright pass) the bloom, for the main pass. With `clearColor`
  // the viewport's colour and depth are cleared, with `clearDepth` its depth.
  void BeginStraight(const PostProcessSettings& settings, const Vec4& viewport, bool clearColor, bool clearDepth);
  // Straight: fills what the main pass left empty with `background` (linear)
  // through the output stage; call after the opaque draws, depth test on.
  void DrawBackground(const Vec3& background, ProgramCache& programs);
  // Straight: the screen's colour has been written.
  void EndStraight();

  // Binds the scene target, resized to width x height, and the output stage
  // that leaves linear light.
  void BeginScene(int width, int height);
  // Runs the effects of `settings` and draws the result into `viewport`
  // (pixels) of the default framebuffer. `nearFar` are the camera's clip planes.
  void Finish(const PostProcessSettings& settings, const Vec4& viewport, Vec2 nearFar, ProgramCache& programs);
  bool Hdr() const { return hdr_; }
  // The bytes of the frame targets.
  size_t GpuBytes() const;

  // Estimated bytes of render targets written and read since the last call
  // (each pass's target written once, each texture it samples read once),
  // and the bytes of the output stage's block sent.
  struct Traffic {
    uint64_t written = 0;
    uint64_t read = 0;
    uint64_t uploaded = 0;
  };
  Traffic TakeTraffic();

 private:
  // The scene target (with 24-bit depth); the bright pass's (with 16-bit
  // depth) and the bloom's blur (both without alpha); the half-size effects'.
  enum class Format { Scene, Bright, Bloom, Effect };
  // Bytes a pixel of a target of `format` takes.
  uint64_t TexelBytes(Format format) const;
  static uint64_t Pixels(const RenderTarget& t) {
    return static_cast<uint64_t>(t.width) * static_cast<uint64_t>(t.height);
  }
  void Ensure(RenderTarget& t, int w, int h, Format format);
  // Blurs a into a (through b); false when the blur program does not build.
  bool Blur(RenderTarget& a, RenderTarget& b, Format format, float radius, float threshold, ProgramCache& programs);
  // A full-screen pass from the scene target into `dst`.
  void Pass(RenderTarget& dst, Format format, GlProgram& p);
  // The output stage's values: straight to the screen (the effects applied
  // here) or linear light into a target.
  void SetOutput(const PostProcessSettings* settings, const Vec4& viewport, bool bloom);
  bool hdr_;
  bool packedHdr_;
  GlVertexArray vao_;
  GlBuffer linearOutput_, screenOutput_;
  // What screenOutput_ holds.
  float screenBlock_[12] = {};
  RenderTarget scene_, halfA_, halfB_, bloomA_, bloomB_;
  // Whether bloomA_ holds this frame's blurred bright pass.
  bool brightReady_ = false;
  Traffic traffic_;
};

}  // namespace engine::render::gles
