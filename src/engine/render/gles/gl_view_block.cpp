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

ViewBlocks::~ViewBlocks() {
  DropFences();
  Delete(buffer_);
}

void ViewBlocks::DropFences() {
  for (GLsync& fence : fences_) {
    if (fence != nullptr) {
      glDeleteSync(fence);
      state_.Counted();
    }
    fence = nullptr;
  }
}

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
  glBindBuffer(GL_UNIFORM_BUFFER, buffer_.Id());
  state_.Counted();
  bound_ = static_cast<size_t>(-1);
  // The storage is made anew only when the number of views changed: new
  // storage every frame costs a software rasterizer far more than the copy
  // (llvmpipe: a third more for the whole frame).
  if (resized) {
    DropFences();
    regionBytes_ = static_cast<GLsizeiptr>(bytes_.size());
    glBufferData(GL_UNIFORM_BUFFER, regionBytes_ * static_cast<GLsizeiptr>(kViewFrames), nullptr, GL_DYNAMIC_DRAW);
    state_.Counted();
    region_ = 0;
    WriteRegion(true);
    return;
  }
  // Every draw that read the current region has been issued: fence it, and
  // move on to the next.
  fences_[region_] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  state_.Counted();
  region_ = (region_ + 1) % kViewFrames;
  bool idle = true;
  if (GLsync& fence = fences_[region_]; fence != nullptr) {
    const GLenum status = glClientWaitSync(fence, 0, 0);
    idle = status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
    glDeleteSync(fence);
    state_.Counted(2);
    fence = nullptr;
  }
  WriteRegion(idle);
}

void ViewBlocks::WriteRegion(bool idle) {
  const GLintptr offset = regionBytes_ * static_cast<GLintptr>(region_);
  void* mapped = nullptr;
  if (idle) {
    mapped = glMapBufferRange(GL_UNIFORM_BUFFER, offset, regionBytes_,
                              GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    state_.Counted();
  }
  bool written = false;
  if (mapped != nullptr) {
    std::memcpy(mapped, bytes_.data(), bytes_.size());
    // False when the driver lost the mapped contents: they are sent again.
    written = glUnmapBuffer(GL_UNIFORM_BUFFER) == GL_TRUE;
    state_.Counted();
  }
  if (!written) {
    glBufferSubData(GL_UNIFORM_BUFFER, offset, regionBytes_, bytes_.data());
    state_.Counted();
  }
  state_.Uploaded(bytes_.size());
}

void ViewBlocks::Use(size_t slot) {
  if (slot >= held_.size() || bound_ == slot) return;
  glBindBufferRange(GL_UNIFORM_BUFFER, kViewBlockBinding, buffer_.Id(),
                    regionBytes_ * static_cast<GLintptr>(region_) + stride_ * static_cast<GLintptr>(slot),
                    sizeof(ViewBlock));
  state_.Counted();
  bound_ = slot;
}

}  // namespace engine::render::gles
