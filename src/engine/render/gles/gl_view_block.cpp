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

void ViewBlocks::Set(const ViewBlock& values) {
  const size_t slot = next_++;
  if (slot >= held_.size()) {
    // A new slot: the buffer grows (every slot sent again), by doubling so a
    // frame of many views stays cheap.
    held_.resize(std::max<size_t>(4, held_.size() * 2));
    held_[slot] = values;
    const GLsizeiptr size = stride_ * static_cast<GLsizeiptr>(held_.size());
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    for (size_t i = 0; i < held_.size(); ++i) {
      std::memcpy(bytes.data() + static_cast<size_t>(stride_) * i, &held_[i], sizeof(ViewBlock));
    }
    glBindBuffer(GL_UNIFORM_BUFFER, buffer_.Id());
    glBufferData(GL_UNIFORM_BUFFER, size, bytes.data(), GL_DYNAMIC_DRAW);
    state_.Counted(2);
    state_.Uploaded(static_cast<uint64_t>(size));
    bound_ = static_cast<size_t>(-1);
  } else if (std::memcmp(&held_[slot], &values, sizeof(ViewBlock)) != 0) {
    held_[slot] = values;
    glBindBuffer(GL_UNIFORM_BUFFER, buffer_.Id());
    glBufferSubData(GL_UNIFORM_BUFFER, stride_ * static_cast<GLintptr>(slot), sizeof(ViewBlock), &values);
    state_.Counted(2);
    state_.Uploaded(sizeof(ViewBlock));
  }
  if (bound_ != slot) {
    glBindBufferRange(GL_UNIFORM_BUFFER, kViewBlockBinding, buffer_.Id(), stride_ * static_cast<GLintptr>(slot),
                      sizeof(ViewBlock));
    state_.Counted();
    bound_ = slot;
  }
}

}  // namespace engine::render::gles
