#include "render/gles/gl_shadow_cache.h"

#include <utility>

namespace engine::render::gles {

void MakeShadowDepth(GlState& state, int size, GlTexture& texture, GlFramebuffer& framebuffer) {
  glGenTextures(1, texture.Out());
  state.BindForUpload(texture);
  // 16-bit depth: over the fitted light view that is far finer than a
  // texel, and half the bytes of 24-bit depth written and read each frame.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, framebuffer.Out());
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture.Id(), 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
}

ShadowCache::~ShadowCache() {
  state_.ForgetTexture(texture_);
  Delete(framebuffer_);
  Delete(texture_);
}

ShadowCache::Plan ShadowCache::Decide(const Mat4& lightViewProj, int size, std::vector<Caster>& casters) {
  Key key{lightViewProj, size, std::move(casters)};
  Plan plan = Plan::kDrawAll;
  if (key.casters.empty()) {
    cached_ = false;
  } else if (cached_ && key == held_) {
    plan = Plan::kReuse;
  } else if (key == last_) {
    // Unchanged since the last frame: worth keeping.
    plan = Plan::kRedraw;
    held_ = key;
    cached_ = true;
  } else {
    cached_ = false;
  }
  // The caller's list keeps its capacity for the next frame.
  std::swap(last_, key);
  casters = std::move(key.casters);
  casters.clear();
  return plan;
}

void ShadowCache::BeginRedraw() {
  if (!texture_ || textureSize_ != held_.size) {
    state_.ForgetTexture(texture_);
    Delete(framebuffer_);
    Delete(texture_);
    textureSize_ = held_.size;
    MakeShadowDepth(state_, textureSize_, texture_, framebuffer_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Id());
  glViewport(0, 0, textureSize_, textureSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  const auto bytes = static_cast<uint64_t>(textureSize_) * static_cast<uint64_t>(textureSize_) * kShadowTexelBytes;
  state_.TargetTraffic(bytes, 0);
}

void ShadowCache::CopyInto(GlFramebuffer target) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.Id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.Id());
  glBlitFramebuffer(0, 0, textureSize_, textureSize_, 0, 0, textureSize_, textureSize_, GL_DEPTH_BUFFER_BIT,
                    GL_NEAREST);
  state_.Counted();
  // The cache read whole, the map stored once the moving casters are in it.
  const auto bytes = static_cast<uint64_t>(textureSize_) * static_cast<uint64_t>(textureSize_) * kShadowTexelBytes;
  state_.TargetTraffic(bytes, bytes);
}

size_t ShadowCache::GpuBytes() const {
  return texture_ ? static_cast<size_t>(textureSize_) * static_cast<size_t>(textureSize_) * kShadowTexelBytes : 0;
}

}  // namespace engine::render::gles
