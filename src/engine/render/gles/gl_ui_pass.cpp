#include "render/gles/gl_ui_pass.h"

#include <cstddef>
#include <cstring>

#include "render/gles/gl_program.h"

namespace engine::render::gles {

UiPass::~UiPass() {
  for (Buffer& b : buffers_) {
    Delete(b.vbo);
    Delete(b.vao);
  }
}

UiPass::Buffer& UiPass::Next(GlState& state) {
  if (next_ == buffers_.size()) {
    Buffer& b = buffers_.emplace_back();
    glGenVertexArrays(1, b.vao.Out());
    glGenBuffers(1, b.vbo.Out());
    state.BindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo.Id());
    const auto stride = static_cast<GLsizei>(sizeof(ui::UiVertex));
    glEnableVertexAttribArray(kAttrPosition);
    glVertexAttribPointer(kAttrPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ui::UiVertex, position)));
    glEnableVertexAttribArray(kAttrUv);
    glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ui::UiVertex, uv)));
    glEnableVertexAttribArray(kAttrColor);
    glVertexAttribPointer(kAttrColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ui::UiVertex, color)));
  }
  return buffers_[next_++];
}

void UiPass::Draw(const ui::UiDrawList& list, int screenWidth, int screenHeight, ProgramCache& programs,
                  GlResources& resources, GlState& state) {
  if (list.Empty()) return;
  GlProgram* p = programs.Ui();
  if (p == nullptr) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, screenWidth, screenHeight);
  glDisable(GL_DEPTH_TEST);
  state.Cull(GL_NONE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  Buffer& buffer = Next(state);
  state.BindVertexArray(buffer.vao);
  const size_t bytes = list.vertices.size() * sizeof(ui::UiVertex);
  const auto* data = reinterpret_cast<const uint8_t*>(list.vertices.data());
  // Of the same number of vertices as the buffer holds, only those from the
  // first to the last that changed are sent (nothing for a UI that did not change).
  size_t first = 0;
  size_t end = bytes;
  if (buffer.held.size() == bytes) {
    constexpr size_t kVertex = sizeof(ui::UiVertex);
    const uint8_t* held = buffer.held.data();
    while (first < end && std::memcmp(held + first, data + first, kVertex) == 0) first += kVertex;
    while (end > first && std::memcmp(held + end - kVertex, data + end - kVertex, kVertex) == 0) end -= kVertex;
  }
  if (first < end) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo.Id());
    if (bytes > buffer.capacity) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
      buffer.capacity = bytes;
      first = 0;
      end = bytes;
    } else {
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first), static_cast<GLsizeiptr>(end - first),
                      data + first);
    }
    buffer.held.assign(data, data + bytes);
    state.Counted(2);
    state.Uploaded(end - first);
  }
  state.UseProgram(p->Id());
  state.Uniform2f(p->Uniform("u_screen"), static_cast<float>(screenWidth), static_cast<float>(screenHeight));
  state.Uniform1i(p->Uniform("u_texture"), 0);
  for (const ui::UiBatch& b : list.batches) {
    int mode = 0;
    if (b.font) {
      state.BindTexture(0, resources.FontAtlas(b.font));
      mode = 2;
    } else if (b.texture) {
      state.BindTexture(0, resources.Texture(b.texture));
      mode = 1;
    }
    state.Uniform1i(p->Uniform("u_mode"), mode);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.firstVertex), static_cast<GLsizei>(b.vertexCount));
    state.Draw();
  }
  state.BindVertexArray({});
  glDisable(GL_BLEND);
}

}  // namespace engine::render::gles
