// The values every draw of a view shares (private to the OpenGL ES backend):
// the view and light transforms, the camera position and the light, in one
// uniform block that every program built with the shader library reads
// (TavoView, std140, gl_shader_library.h). They are written once per view,
// not per program and draw; per-draw values stay plain uniforms (DrawUniforms).
//
// Each view of a frame (the light's, then each camera's) has its own slot of
// a frame's region, and every slot is written before the frame's first draw.
// The buffer holds kViewFrames regions used in turn: a frame whose views
// changed writes the next region, never the one the GPU may still be reading
// for an earlier frame (a tile-based GPU draws a frame well after its calls),
// so the driver has neither to wait nor to copy. A region is written through
// an unsynchronised mapping once the fence set when it was last left has
// passed, else (the GPU more than two frames behind) through
// glBufferSubData, which the driver orders itself. A still frame keeps its
// region and uploads nothing. Main thread, with the renderer's context
// current; made and dropped with the renderer's other GPU objects.
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/math.h"
#include "render/gles/gl_names.h"
#include "render/gles/gl_state.h"

namespace engine::render::gles {

// The block's std140 layout, member for member.
struct ViewBlock {
  Mat4 viewProj{1.0f};
  Mat4 lightViewProj{1.0f};
  Vec3 cameraPos{0.0f};
  float shadowStrength = 0.0f;
  Vec3 lightDir{0.0f, -1.0f, 0.0f};
  float pad0 = 0.0f;
  Vec3 lightColor{0.0f};
  float pad1 = 0.0f;
  Vec3 ambient{0.0f};
  float pad2 = 0.0f;
};
static_assert(offsetof(ViewBlock, lightViewProj) == 64 && offsetof(ViewBlock, cameraPos) == 128 &&
                  offsetof(ViewBlock, shadowStrength) == 140 && offsetof(ViewBlock, lightDir) == 144 &&
                  offsetof(ViewBlock, lightColor) == 160 && offsetof(ViewBlock, ambient) == 176 &&
                  sizeof(ViewBlock) == 192,
              "ViewBlock must match TavoView's std140 layout");

// The binding point every program's TavoView block reads (GlProgram::Build).
inline constexpr GLuint kViewBlockBinding = 0;

// The frames' regions of the view buffer: the one being written and two the
// GPU may still be drawing from.
inline constexpr size_t kViewFrames = 3;

class ViewBlocks {
 public:
  explicit ViewBlocks(GlState& state);
  ~ViewBlocks();
  ViewBlocks(const ViewBlocks&) = delete;
  ViewBlocks& operator=(const ViewBlocks&) = delete;

  // The frame's views, in slots 0, 1, ... of a region: sent, into the next
  // region, when they differ from the last frame's.
  void SetFrame(std::span<const ViewBlock> views);
  // Binds slot `slot` of the frame's region for the draws that follow.
  void Use(size_t slot);
  size_t GpuBytes() const { return static_cast<size_t>(regionBytes_) * kViewFrames; }

 private:
  GlState& state_;
  GlBuffer buffer_;
  // Bytes from one slot to the next (the block's size rounded up to the
  // driver's offset alignment).
  GLsizeiptr stride_ = 0;
  // Bytes of one frame's region: a stride per view.
  GLsizeiptr regionBytes_ = 0;
  std::vector<ViewBlock> held_;
  std::vector<unsigned char> bytes_;
  size_t region_ = 0;
  // Per region, the fence set when the frames drawing from it were over; 0
  // for a region no draw has read since it was made.
  std::array<GLsync, kViewFrames> fences_{};
  void DropFences();
  // Writes bytes_ into region_ (the GPU reads none of it any more when `idle`).
  void WriteRegion(bool idle);

  // The slot bound to kViewBlockBinding; past the end when none is.
  size_t bound_ = static_cast<size_t>(-1);
};

}  // namespace engine::render::gles
