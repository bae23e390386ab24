#include "render/gles/gl_ui_pass.h"

#include <cstddef>
#include <cstring>

#include "render/gles/gl_program.h"

namespace engine::render::gles {

UiPass::~UiPass() {
  for (Buffer& b : buffers_) {
    Delete(b.positions.vbo);
    Delete(b.looks.vbo);
    Delete(b.vao);
  }
}

UiPass::Buffer& UiPass::Next(GlState& state) {
  if (next_ == buffers_.size()) {
    Buffer& b = buffers_.emplace_back();
    glGenVertexArrays(1, b.vao.Out());
    glGenBuffers(1, b.positions.vbo.Out());
    glGenBuffers(1, b.looks.vbo.Out());
    state.BindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.positions.vbo.Id());
    glEnableVertexAttribArray(kAttrPosition);
    glVertexAttribPointer(kAttrPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vec2), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, b.looks.vbo.Id());
    const auto stride = static_cast<GLsizei>(sizeof(Look));
    glEnableVertexAttribArray(kAttrUv);
    glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Look, uv)));
    glEnableVertexAttribArray(kAttrColor);
    glVertexAttribPointer(kAttrColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Look, color)));
  }
  return buffers_[next_++];
}

void UiPass::Send(Stream& stream, const uint8_t* data, size_t bytes, size_t elementBytes, GlState& state) {
  // Of the same number of elements as the buffer holds, only those from the
  // first to the last that changed are sent (nothing when none did).
  size_t first = 0;
  size_t end = bytes;
  if (stream.held.size() == bytes) {
    const uint8_t* held = stream.held.data();
    while (first < end && std::memcmp(held + first, data + first, elementBytes) == 0) first += elementBytes;
    while (end > first && std::memcmp(held + end - elementBytes, data + end - elementBytes, elementBytes) == 0) {
      end -= elementBytes;
    }
  }
  if (first == end) return;
  glBindBuffer(GL_ARRAY_BUFFER, stream.vbo.Id());
  if (bytes > stream.capacity) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
    stream.capacity = bytes;
    first = 0;
    end = bytes;
  } else {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first), static_cast<GLsizeiptr>(end - first),
                    data + first);
  }
  stream.held.assign(data, data + bytes);
  state.Counted(2);
  state.Uploaded(end - first);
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
  positions_.resize(list.vertices.size());
  looks_.resize(list.vertices.size());
  for (size_t i = 0; i < list.vertices.size(); ++i) {
    const ui::UiVertex& v = list.vertices[i];
    positions_[i] = v.position;
    looks_[i] = {v.uv, v.color};
  }
  Send(buffer.positions, reinterpret_cast<const uint8_t*>(positions_.data()), positions_.size() * sizeof(Vec2),
       sizeof(Vec2), state);
  Send(buffer.looks, reinterpret_cast<const uint8_t*>(looks_.data()), looks_.size() * sizeof(Look), sizeof(Look),
       state);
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
