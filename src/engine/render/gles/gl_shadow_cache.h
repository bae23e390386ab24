// The depth of the shadow's still casters, kept from frame to frame (private
// to the OpenGL ES backend).
//
// A caster that holds still (HoldsStill in the frame step: no bones, no
// blend-shape weights) draws the same depth as long as its mesh, its
// transform, the light's view and the map's size stay the same. The shadow
// pass draws those casters once into this cache; each later frame it copies
// the cache into the shadow map and draws only the moving casters over it.
// Depth kept with LEQUAL is the nearest of everything drawn, whatever the
// order, so the map holds what drawing every caster would. With no moving
// caster the cache itself is the frame's shadow map.
//
// The cache is drawn again when what it was drawn from changed (a still
// caster came, went or moved, its mesh was uploaded anew, the light's view or
// the size changed), once that holds for a second frame: the frame of a
// change draws every caster straight into the map, so a light or a still
// caster that changes every frame costs no copy on top. Made and dropped with
// the renderer's other GPU objects: a new context draws it anew. Main thread,
// with the context current.
#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "render/gles/gl_names.h"
#include "render/gles/gl_state.h"

namespace engine::render::gles {

// The shadow map holds 16-bit depth.
inline constexpr uint64_t kShadowTexelBytes = 2;

// Makes a `size` x `size` 16-bit depth texture that shaders sample with a
// depth comparison (sampler2DShadow), and a framebuffer drawing into it.
void MakeShadowDepth(GlState& state, int size, GlTexture& texture, GlFramebuffer& framebuffer);

class ShadowCache {
 public:
  // One still caster as it is drawn: its renderer, its mesh's upload
  // (GlMesh::generation) and its transform.
  struct Caster {
    int32_t renderer = 0;
    uint64_t mesh = 0;
    Mat4 model{1.0f};
    bool operator==(const Caster&) const = default;
  };
  enum class Plan {
    kDrawAll,  // every caster straight into the shadow map; nothing cached
    kRedraw,   // the still casters into the cache, then the moving ones over a copy
    kReuse,    // the cache as it is, then the moving ones over a copy
  };

  explicit ShadowCache(GlState& state) : state_(state) {}
  ~ShadowCache();
  ShadowCache(const ShadowCache&) = delete;
  ShadowCache& operator=(const ShadowCache&) = delete;

  // What the shadow pass does this frame, given the still casters (in the
  // frame's order), the light's view and the map's size. Takes `casters`.
  Plan Decide(const Mat4& lightViewProj, int size, std::vector<Caster>& casters);
  // Binds the cache's framebuffer (made at the size of the last Decide) and
  // clears it, for the still casters' draws.
  void BeginRedraw();
  // Copies the cached depth into `target`'s depth (the same size and
  // format), and leaves `target` bound to draw the moving casters into.
  void CopyInto(GlFramebuffer target);
  GlTexture Depth() const { return texture_; }
  size_t GpuBytes() const;

 private:
  struct Key {
    Mat4 lightViewProj{1.0f};
    int size = 0;
    std::vector<Caster> casters;
    bool operator==(const Key&) const = default;
  };

  GlState& state_;
  GlTexture texture_;
  GlFramebuffer framebuffer_;
  int textureSize_ = 0;
  // What the cache holds (valid when `cached_`), and the last frame's casters.
  Key held_;
  bool cached_ = false;
  Key last_;
};

}  // namespace engine::render::gles
