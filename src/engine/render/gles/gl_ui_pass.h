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
  UiPass();
  ~UiPass();
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  // Draws `list` over the whole screen, alpha-blended, in order.
  void Draw(const ui::UiDrawList& list, int screenWidth, int screenHeight, ProgramCache& programs,
            GlResources& resources, GlState& state);

 private:
  GLuint vao_ = 0;
  GLuint vbo_ = 0;
  size_t capacity_ = 0;
  // What the vertex buffer holds.
  std::vector<uint8_t> held_;
};

}  // namespace engine::render::gles
