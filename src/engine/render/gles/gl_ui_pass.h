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
  // A vertex stream and what it holds, sent only from the first to the last
  // element that changed.
  struct Stream {
    GlBuffer vbo;
    size_t capacity = 0;
    std::vector<uint8_t> held;
  };
  // What a vertex carries beside its position.
  struct Look {
    Vec2 uv{0.0f};
    Vec4 color{1.0f};
  };
  static_assert(sizeof(Look) == sizeof(Vec2) + sizeof(Vec4), "the stream of looks is tightly packed");
  // Vertex buffers for each draw list of a frame (each camera's canvases,
  // then the screen's), so that a list that did not change sends nothing.
  // Positions and the rest go in streams of their own: a UI that moves (name
  // tags following their players) sends its positions only.
  struct Buffer {
    GlVertexArray vao;
    Stream positions;
    Stream looks;
  };
  Buffer& Next(GlState& state);
  static void Send(Stream& stream, const uint8_t* data, size_t bytes, size_t elementBytes, GlState& state);

  // The frame's vertices split into the two streams.
  std::vector<Vec2> positions_;
  std::vector<Look> looks_;
  std::vector<Buffer> buffers_;
  size_t next_ = 0;
};

}  // namespace engine::render::gles
