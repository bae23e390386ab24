// The frame targets of a base camera and the blit pass that puts them on the
// screen with the post-processing effects (private to the backend).
//
// A base camera draws into an offscreen target at the render resolution (HDR
// when the driver can render to half floats); Finish runs the effects at half
// and quarter size and composites into the screen's viewport, applying the
// tone mapping and the sRGB encoding. Main thread, context current.
#pragma once

#include <cstdint>

#include <GLES3/gl3.h>

#include "engine/math.h"
#include "engine/render/render_settings.h"
#include "render/gles/gl_program_cache.h"

namespace engine::render::gles {

struct RenderTarget {
  GLuint fbo = 0;
  GLuint color = 0;
  GLuint depth = 0;  // a depth texture, for the scene target only
  int width = 0;
  int height = 0;
};

class PostChain {
 public:
  // `hdr`: the targets hold half floats; `packedHdr`: the scene target may
  // hold R11F_G11F_B10F (4 bytes a pixel: its alpha is never read).
  PostChain(bool hdr, bool packedHdr);
  ~PostChain();
  PostChain(const PostChain&) = delete;
  PostChain& operator=(const PostChain&) = delete;

  // Binds the scene target, resized to width x height.
  void BeginScene(int width, int height);
  // Runs the effects of `settings` and draws the result into `viewport`
  // (pixels) of the default framebuffer. `nearFar` are the camera's clip planes.
  void Finish(const PostProcessSettings& settings, const Vec4& viewport, Vec2 nearFar, ProgramCache& programs);
  bool Hdr() const { return hdr_; }
  // The bytes of the frame targets.
  size_t GpuBytes() const;

  // Estimated bytes of render targets written and read since the last call
  // (each pass's target written once, each texture it samples read once).
  struct Traffic {
    uint64_t written = 0;
    uint64_t read = 0;
  };
  Traffic TakeTraffic();

 private:
  // Bytes a pixel of a colour target takes.
  uint64_t ColorBytes() const { return hdr_ ? 8 : 4; }
  // Bytes a pixel of the scene target's colour takes.
  uint64_t SceneBytes() const { return hdr_ && !packedHdr_ ? 8 : 4; }
  static uint64_t Pixels(const RenderTarget& t) { return static_cast<uint64_t>(t.width) * static_cast<uint64_t>(t.height); }
  void Ensure(RenderTarget& t, int w, int h, bool isScene);
  void Blur(RenderTarget& a, RenderTarget& b, float radius, ProgramCache& programs);
  // A full-screen pass from the scene target into `dst`.
  void Pass(RenderTarget& dst, GlProgram& p);
  bool hdr_;
  bool packedHdr_;
  GLuint vao_ = 0;
  RenderTarget scene_, halfA_, halfB_, bloomA_, bloomB_;
  Traffic traffic_;
};

}  // namespace engine::render::gles
