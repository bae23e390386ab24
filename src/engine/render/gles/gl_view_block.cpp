#include "render/gles/gl_view_block.h"

#include <algorithm>
#include <cstring>

namespace engine::render::gles {

ViewBlocks::ViewBlocks(GlState& state) : state_(state) {
  GLint alignment = 1;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  const GLsizeiptr align = std::max<GLsizeiptr>(alignment, 1);
  stride_ = (static_cast<GLsizeiptr>(sizeof(ViewBlock)) + align - 1) / align * align;
  glGenBuffers(1, buffer_.Out());
}

ViewBlocks::~ViewBlocks() { Delete(buffer_); }

void ViewBlocks::SetFrame(std::span<const ViewBlock> views) {
  const bool same = views.size() == held_.size() &&
                    (views.empty() || std::memcmp(views.data(), held_.data(), views.size_bytes()) == 0);
  if (same || views.empty()) return;
  const bool resized = views.size() != held_.size();
  held_.assign(views.begin(), views.end());
  bytes_.assign(static_cast<size_t>(stride_) * held_.size(), 0);
  for (size_t i = 0; i < held_.size(); ++i) {
    std::memcpy(bytes_.data() + static_cast<size_t>(stride_) * i, &held_[i], sizeof(ViewBlock));
  }
  // The storage is made anew only when the number of views changed: new
  // storage every frame costs a software rasterizer far more than the copy
  // (llvmpipe: a third more for the whole frame).
  glBindBuffer(GL_UNIFORM_BUFFER, buffer_.Id());
  const auto size = static_cast<GLsizeiptr>(bytes_.size());
  if (resized) {
    glBufferData(GL_UNIFORM_BUFFER, size, bytes_.data(), GL_DYNAMIC_DRAW);
  } else {
    glBufferSubData(GL_UNIFORM_BUFFER, 0, size, bytes_.data());
  }
  state_.Counted(2);
  state_.Uploaded(bytes_.size());
  bound_ = static_cast<size_t>(-1);
}

void ViewBlocks::Use(size_t slot) {
  if (slot >= held_.size() || bound_ == slot) return;
  glBindBufferRange(GL_UNIFORM_BUFFER, kViewBlockBinding, buffer_.Id(), stride_ * static_cast<GLintptr>(slot),
                    sizeof(ViewBlock));
  state_.Counted();
  bound_ = slot;
}

}  // namespace engine::render::gles
