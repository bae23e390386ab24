#include "render/gles/gl_post.h"

#include <algorithm>

namespace engine::render::gles {
namespace {

void Free(RenderTarget& t) {
  glDeleteFramebuffers(1, &t.fbo);
  glDeleteTextures(1, &t.color);
  glDeleteTextures(1, &t.depth);
  t = RenderTarget{};
}

// Binds `t` for a pass that overwrites every pixel: its old colour is
// invalidated first, so a tiled GPU never loads it.
void BindWhole(const RenderTarget& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(0, 0, t.width, t.height);
  const GLenum colour = GL_COLOR_ATTACHMENT0;
  glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &colour);
}

void Bind(GLuint unit, GLuint tex) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, tex);
}

}  // namespace

PostChain::PostChain(bool hdr, bool packedHdr) : hdr_(hdr), packedHdr_(hdr && packedHdr) { glGenVertexArrays(1, &vao_); }

PostChain::~PostChain() {
  Free(scene_);
  Free(halfA_);
  Free(halfB_);
  Free(bloomA_);
  Free(bloomB_);
  glDeleteVertexArrays(1, &vao_);
}

void PostChain::Ensure(RenderTarget& t, int w, int h, bool isScene) {
  w = std::max(1, w);
  h = std::max(1, h);
  if (t.fbo != 0 && t.width == w && t.height == h) return;
  Free(t);
  t.width = w;
  t.height = h;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  if (isScene && packedHdr_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R11F_G11F_B10F, w, h, 0, GL_RGB, GL_HALF_FLOAT, nullptr);
  } else if (hdr_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (isScene) {
    glGenTextures(1, &t.depth);
    glBindTexture(GL_TEXTURE_2D, t.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
  }
}

PostChain::Traffic PostChain::TakeTraffic() {
  const Traffic out = traffic_;
  traffic_ = {};
  return out;
}

void PostChain::BeginScene(int width, int height) {
  Ensure(scene_, width, height, true);
  // The scene pass writes its colour; its depth only when an effect samples
  // it (Finish invalidates it otherwise).
  traffic_.written += Pixels(scene_) * SceneBytes();
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
  glViewport(0, 0, scene_.width, scene_.height);
}

void PostChain::Pass(RenderTarget& dst, GlProgram& p) {
  traffic_.written += Pixels(dst) * ColorBytes();
  traffic_.read += Pixels(scene_) * SceneBytes();
  BindWhole(dst);
  glUseProgram(p.Id());
  Bind(0, scene_.color);
  glUniform1i(p.Uniform("u_source"), 0);
  glUniform2f(p.Uniform("u_texel"), 1.0f / static_cast<float>(scene_.width), 1.0f / static_cast<float>(scene_.height));
  glUniform4f(p.Uniform("u_uvRect"), 0.0f, 0.0f, 1.0f, 1.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void PostChain::Blur(RenderTarget& a, RenderTarget& b, float radius, ProgramCache& programs) {
  GlProgram* p = programs.Blur();
  if (p == nullptr) return;
  // a -> b and b -> a: each written once and read once.
  traffic_.written += (Pixels(a) + Pixels(b)) * ColorBytes();
  traffic_.read += (Pixels(a) + Pixels(b)) * ColorBytes();
  glUseProgram(p->Id());
  glUniform1f(p->Uniform("u_radius"), radius);
  glUniform4f(p->Uniform("u_uvRect"), 0.0f, 0.0f, 1.0f, 1.0f);
  glUniform1i(p->Uniform("u_source"), 0);
  // a -> b horizontally, b -> a vertically.
  BindWhole(b);
  Bind(0, a.color);
  glUniform2f(p->Uniform("u_direction"), 1.0f / static_cast<float>(a.width), 0.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  BindWhole(a);
  Bind(0, b.color);
  glUniform2f(p->Uniform("u_direction"), 0.0f, 1.0f / static_cast<float>(b.height));
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void PostChain::Finish(const PostProcessSettings& s, const Vec4& viewport, Vec2 nearFar, ProgramCache& programs) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(vao_);
  const int w = scene_.width;
  const int h = scene_.height;
  const float px_scale = static_cast<float>(w) / 720.0f;
  GlProgram* pre = programs.Prefilter();
  const bool need_half = (s.blur || s.depthOfField) && pre != nullptr;
  // The scene's depth (24 bits take 4 bytes) is kept only for depth of
  // field; otherwise it is dropped before the pass ends and never stored.
  if (s.depthOfField && need_half) {
    traffic_.written += Pixels(scene_) * 4;
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
  }
  if (need_half) {
    Ensure(halfA_, w / 2, h / 2, false);
    Ensure(halfB_, w / 2, h / 2, false);
    glUseProgram(pre->Id());
    const bool dof_weights = s.depthOfField && !s.blur;
    glUniform1i(pre->Uniform("u_mode"), dof_weights ? 2 : 0);
    Bind(1, scene_.depth);
    if (dof_weights) traffic_.read += Pixels(scene_) * 4;
    glUniform1i(pre->Uniform("u_depth"), 1);
    glUniform2f(pre->Uniform("u_clip"), nearFar.x, nearFar.y);
    glUniform1f(pre->Uniform("u_focusDistance"), s.focusDistance);
    glUniform1f(pre->Uniform("u_focusRange"), s.focusRange);
    Pass(halfA_, *pre);
    const float radius = (s.blur ? s.blurRadius : s.maxBlur) * px_scale * 0.5f;
    Blur(halfA_, halfB_, std::max(radius, 0.5f), programs);
  }
  const bool bloom = s.bloom && pre != nullptr;
  if (bloom) {
    Ensure(bloomA_, w / 4, h / 4, false);
    Ensure(bloomB_, w / 4, h / 4, false);
    glUseProgram(pre->Id());
    glUniform1i(pre->Uniform("u_mode"), 1);
    glUniform1f(pre->Uniform("u_threshold"), std::max(s.bloomThreshold, 0.01f));
    Pass(bloomA_, *pre);
    Blur(bloomA_, bloomB_, 4.0f + 8.0f * px_scale, programs);
  }
  GlProgram* c = programs.Composite();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.z),
             static_cast<GLsizei>(viewport.w));
  if (c == nullptr) return;
  // The composite writes the viewport of the screen (8-bit RGBA) and reads
  // the scene, and what the effects made at half and quarter size.
  traffic_.written += static_cast<uint64_t>(viewport.z) * static_cast<uint64_t>(viewport.w) * 4;
  traffic_.read += Pixels(scene_) * SceneBytes();
  if (s.depthOfField && need_half) traffic_.read += Pixels(scene_) * 4;
  if (need_half) traffic_.read += Pixels(halfA_) * ColorBytes();
  if (bloom) traffic_.read += Pixels(bloomA_) * ColorBytes();
  glUseProgram(c->Id());
  Bind(0, scene_.color);
  Bind(1, need_half ? halfA_.color : scene_.color);
  Bind(2, scene_.depth);
  Bind(3, bloom ? bloomA_.color : scene_.color);
  glUniform1i(c->Uniform("u_scene"), 0);
  glUniform1i(c->Uniform("u_blurred"), 1);
  glUniform1i(c->Uniform("u_depth"), 2);
  glUniform1i(c->Uniform("u_bloom"), 3);
  glUniform1i(c->Uniform("u_blur"), s.blur && need_half ? 1 : 0);
  glUniform1i(c->Uniform("u_dof"), s.depthOfField && need_half ? 1 : 0);
  glUniform1i(c->Uniform("u_bloomOn"), bloom ? 1 : 0);
  glUniform1i(c->Uniform("u_tonemap"), s.toneMapping ? 1 : 0);
  glUniform1f(c->Uniform("u_bloomIntensity"), s.bloomIntensity);
  glUniform1f(c->Uniform("u_focusDistance"), s.focusDistance);
  glUniform1f(c->Uniform("u_focusRange"), s.focusRange);
  glUniform2f(c->Uniform("u_clip"), nearFar.x, nearFar.y);
  glUniform1f(c->Uniform("u_exposure"), s.exposure);
  glUniform1f(c->Uniform("u_saturation"), s.saturation);
  glUniform1f(c->Uniform("u_contrast"), s.contrast);
  glUniform4f(c->Uniform("u_uvRect"), 0.0f, 0.0f, 1.0f, 1.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
}

size_t PostChain::GpuBytes() const {
  size_t total = 0;
  for (const RenderTarget* t : {&scene_, &halfA_, &halfB_, &bloomA_, &bloomB_}) {
    if (t->fbo == 0) continue;
    const size_t pixels = static_cast<size_t>(t->width) * static_cast<size_t>(t->height);
    const uint64_t texel = t == &scene_ ? SceneBytes() : ColorBytes();
    total += pixels * texel + (t->depth != 0 ? pixels * 4 : 0);
  }
  return total;
}

}  // namespace engine::render::gles
