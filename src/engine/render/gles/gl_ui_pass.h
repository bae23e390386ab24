// Draws UI draw lists onto the default framebuffer (private to the backend).
#pragma once

#include <cstdint>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/ui/ui_draw_list.h"
#include "render/gles/gl_program_cache.h"
#include "render/gles/gl_resources.h"

namespace engine::render::gles {

class UiPass {
 public:
  UiPass() = default;
  ~UiPass();
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  // A new frame: its draw lists take the vertex buffers in the order the last
  // frame's lists took them.
  void BeginFrame() { next_ = 0; }
  // Draws `list` over the whole screen, alpha-blended, in order.
  void Draw(const ui::UiDrawList& list, int screenWidth, int screenHeight, ProgramCache& programs,
            GlResources& resources, GlState& state);

 private:
  // One vertex buffer for each draw list of a frame (each camera's canvases,
  // then the screen's), so that a list that did not change sends nothing.
  struct Buffer {
    GlVertexArray vao;
    GlBuffer vbo;
    size_t capacity = 0;
    // What the vertex buffer holds.
    std::vector<uint8_t> held;
  };
  Buffer& Next(GlState& state);

  std::vector<Buffer> buffers_;
  size_t next_ = 0;
};

}  // namespace engine::render::gles
