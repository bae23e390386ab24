#include "render/gles/gl_post.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/gles/gl_shader_library.h"

namespace engine::render::gles {
namespace {

// The output stage's block (std140), as the fragment library declares it.
struct OutputBlock {
  float rect[4];   // the viewport's corner (pixels); 1 / its width and height
  float grade[4];  // exposure, saturation, contrast, bloom intensity
  float mode[4];   // to the screen, tone mapping, bloom added by the output stage
};

void Free(RenderTarget& t) {
  Delete(t.fbo);
  Delete(t.color);
  Delete(t.depth);
  t = RenderTarget{};
}

// Binds `t` for a pass that overwrites every pixel without depth: its old
// colour (and depth) is invalidated first, so a tiled GPU never loads it.
void BindWhole(const RenderTarget& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.Id());
  glViewport(0, 0, t.width, t.height);
  const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
  glInvalidateFramebuffer(GL_FRAMEBUFFER, t.depth ? 2 : 1, attachments);
}

void Bind(GLint unit, GlTexture tex) {
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, tex.Id());
}

void InvalidateDepth(const RenderTarget& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.Id());
  const GLenum depth = GL_DEPTH_ATTACHMENT;
  glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
}

void SetTextureFilters(GLenum filter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The bloom's blur radius in quarter-size texels for a frame `width` wide.
float BloomRadius(int width) { return 4.0f + 8.0f * static_cast<float>(width) / 720.0f; }

}  // namespace

PostChain::PostChain(bool hdr, bool packedHdr) : hdr_(hdr), packedHdr_(hdr && packedHdr) {
  glGenVertexArrays(1, vao_.Out());
  // Two blocks: linear light into a target (all zero, never changed) and the
  // screen's, sent again only when its values change.
  const OutputBlock linear{};
  for (GlBuffer* b : {&linearOutput_, &screenOutput_}) {
    glGenBuffers(1, b->Out());
    glBindBuffer(GL_UNIFORM_BUFFER, b->Id());
    glBufferData(GL_UNIFORM_BUFFER, sizeof(OutputBlock), &linear, GL_DYNAMIC_DRAW);
  }
  static_assert(sizeof(OutputBlock) == sizeof(screenBlock_));
  std::memcpy(screenBlock_, &linear, sizeof(screenBlock_));
  // Every program with the fragment library reads the block: one stays bound.
  glBindBufferBase(GL_UNIFORM_BUFFER, kOutputBlockBinding, linearOutput_.Id());
}

PostChain::~PostChain() {
  Free(scene_);
  Free(halfA_);
  Free(halfB_);
  Free(bloomA_);
  Free(bloomB_);
  Delete(linearOutput_);
  Delete(screenOutput_);
  Delete(vao_);
}

uint64_t PostChain::TexelBytes(Format format) const {
  if (format != Format::Effect && packedHdr_) return 4;
  return hdr_ ? 8 : 4;
}

void PostChain::Ensure(RenderTarget& t, int w, int h, Format format) {
  w = std::max(1, w);
  h = std::max(1, h);
  if (t.fbo && t.width == w && t.height == h) return;
  Free(t);
  t.width = w;
  t.height = h;
  glGenFramebuffers(1, t.fbo.Out());
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.Id());
  glGenTextures(1, t.color.Out());
  glBindTexture(GL_TEXTURE_2D, t.color.Id());
  if (format != Format::Effect && packedHdr_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R11F_G11F_B10F, w, h, 0, GL_RGB, GL_HALF_FLOAT, nullptr);
  } else if (hdr_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  SetTextureFilters(GL_LINEAR);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color.Id(), 0);
  if (format == Format::Effect || format == Format::Bloom) return;
  // The scene's depth (sampled by depth of field) takes 24 bits; the bright
  // pass's is never kept and 16 bits do.
  glGenTextures(1, t.depth.Out());
  glBindTexture(GL_TEXTURE_2D, t.depth.Id());
  if (format == Format::Scene) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  }
  SetTextureFilters(GL_NEAREST);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth.Id(), 0);
}

PostChain::Traffic PostChain::TakeTraffic() {
  const Traffic out = traffic_;
  traffic_ = {};
  return out;
}

void PostChain::SetOutput(const PostProcessSettings* s, const Vec4& viewport, bool bloom) {
  if (s == nullptr) {
    glBindBufferBase(GL_UNIFORM_BUFFER, kOutputBlockBinding, linearOutput_.Id());
    return;
  }
  OutputBlock b{};
  b.rect[0] = viewport.x;
  b.rect[1] = viewport.y;
  b.rect[2] = 1.0f / std::max(viewport.z, 1.0f);
  b.rect[3] = 1.0f / std::max(viewport.w, 1.0f);
  b.grade[0] = s->exposure;
  b.grade[1] = s->saturation;
  b.grade[2] = s->contrast;
  b.grade[3] = s->bloomIntensity;
  b.mode[0] = 1.0f;
  b.mode[1] = s->toneMapping ? 1.0f : 0.0f;
  b.mode[2] = bloom ? 1.0f : 0.0f;
  if (std::memcmp(screenBlock_, &b, sizeof(b)) != 0) {
    std::memcpy(screenBlock_, &b, sizeof(b));
    glBindBuffer(GL_UNIFORM_BUFFER, screenOutput_.Id());
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(b), &b);
    traffic_.uploaded += sizeof(b);
  }
  glBindBufferBase(GL_UNIFORM_BUFFER, kOutputBlockBinding, screenOutput_.Id());
}

bool PostChain::Straight(const PostProcessSettings& s, const Vec4& viewport, int width, int height) {
  return !s.blur && !s.depthOfField && std::lround(viewport.z) == width && std::lround(viewport.w) == height;
}

void PostChain::BeginBright(int width, int height, const Vec3& background) {
  Ensure(bloomA_, width / 4, height / 4, Format::Bright);
  traffic_.written += Pixels(bloomA_) * TexelBytes(Format::Bloom);
  SetOutput(nullptr, Vec4(0.0f), false);
  glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo.Id());
  glViewport(0, 0, bloomA_.width, bloomA_.height);
  glClearColor(background.r, background.g, background.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PostChain::FinishBright(const PostProcessSettings& s, ProgramCache& programs) {
  InvalidateDepth(bloomA_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(vao_.Id());
  Ensure(bloomB_, bloomA_.width, bloomA_.height, Format::Bloom);
  brightReady_ = Blur(bloomA_, bloomB_, Format::Bloom, BloomRadius(bloomA_.width * 4),
                      std::max(s.bloomThreshold, 0.01f), programs);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
}

void PostChain::BeginStraight(const PostProcessSettings& s, const Vec4& viewport, bool clearColor, bool clearDepth) {
  const bool bloom = s.bloom && brightReady_;
  brightReady_ = false;
  SetOutput(&s, viewport, bloom);
  // The main pass writes the viewport of the screen (8-bit RGBA) and samples
  // the blurred bright pass.
  traffic_.written += static_cast<uint64_t>(viewport.z) * static_cast<uint64_t>(viewport.w) * 4;
  if (bloom) traffic_.read += Pixels(bloomA_) * TexelBytes(Format::Bloom);
  Bind(kUnitBloom, bloom ? bloomA_.color : GlTexture());
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const auto x = static_cast<GLint>(viewport.x);
  const auto y = static_cast<GLint>(viewport.y);
  const auto w = static_cast<GLsizei>(viewport.z);
  const auto h = static_cast<GLsizei>(viewport.w);
  glViewport(x, y, w, h);
  if (clearColor || clearDepth) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear((clearColor ? GL_COLOR_BUFFER_BIT : 0u) | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  // The screen's alpha stays 1 (what the clear left): the host's view shows
  // nothing through, whatever alpha the surfaces write.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void PostChain::DrawBackground(const Vec3& background, ProgramCache& programs) {
  GlProgram* p = programs.Background();
  if (p == nullptr) return;
  glUseProgram(p->Id());
  glUniform3f(p->Uniform("u_background"), background.r, background.g, background.b);
  glUniform1i(p->Uniform("tavo_BloomMap"), kUnitBloom);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(vao_.Id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

void PostChain::EndStraight() { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }

void PostChain::BeginScene(int width, int height) {
  Ensure(scene_, width, height, Format::Scene);
  brightReady_ = false;
  SetOutput(nullptr, Vec4(0.0f), false);
  // The scene pass writes its colour; its depth only when an effect samples
  // it (Finish invalidates it otherwise).
  traffic_.written += Pixels(scene_) * TexelBytes(Format::Scene);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo.Id());
  glViewport(0, 0, scene_.width, scene_.height);
}

void PostChain::Pass(RenderTarget& dst, Format format, GlProgram& p) {
  traffic_.written += Pixels(dst) * TexelBytes(format);
  traffic_.read += Pixels(scene_) * TexelBytes(Format::Scene);
  BindWhole(dst);
  glUseProgram(p.Id());
  Bind(0, scene_.color);
  glUniform1i(p.Uniform("u_source"), 0);
  glUniform2f(p.Uniform("u_texel"), 1.0f / static_cast<float>(scene_.width), 1.0f / static_cast<float>(scene_.height));
  glUniform4f(p.Uniform("u_uvRect"), 0.0f, 0.0f, 1.0f, 1.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

bool PostChain::Blur(RenderTarget& a, RenderTarget& b, Format format, float radius, float threshold,
                     ProgramCache& programs) {
  GlProgram* p = programs.Blur();
  if (p == nullptr) return false;
  // a -> b and b -> a: each written once and read once.
  traffic_.written += (Pixels(a) + Pixels(b)) * TexelBytes(format);
  traffic_.read += (Pixels(a) + Pixels(b)) * TexelBytes(format);
  glUseProgram(p->Id());
  glUniform1f(p->Uniform("u_radius"), radius);
  glUniform4f(p->Uniform("u_uvRect"), 0.0f, 0.0f, 1.0f, 1.0f);
  glUniform1i(p->Uniform("u_source"), 0);
  // a -> b horizontally (keeping only the light above `threshold`, if any),
  // b -> a vertically.
  BindWhole(b);
  Bind(0, a.color);
  glUniform1f(p->Uniform("u_threshold"), threshold);
  glUniform2f(p->Uniform("u_direction"), 1.0f / static_cast<float>(a.width), 0.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  BindWhole(a);
  Bind(0, b.color);
  glUniform1f(p->Uniform("u_threshold"), 0.0f);
  glUniform2f(p->Uniform("u_direction"), 0.0f, 1.0f / static_cast<float>(b.height));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  return true;
}

void PostChain::Finish(const PostProcessSettings& s, const Vec4& viewport, Vec2 nearFar, ProgramCache& programs) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(vao_.Id());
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
    InvalidateDepth(scene_);
  }
  if (need_half) {
    Ensure(halfA_, w / 2, h / 2, Format::Effect);
    Ensure(halfB_, w / 2, h / 2, Format::Effect);
    glUseProgram(pre->Id());
    const bool dof_weights = s.depthOfField && !s.blur;
    glUniform1i(pre->Uniform("u_mode"), dof_weights ? 2 : 0);
    Bind(1, scene_.depth);
    if (dof_weights) traffic_.read += Pixels(scene_) * 4;
    glUniform1i(pre->Uniform("u_depth"), 1);
    glUniform2f(pre->Uniform("u_clip"), nearFar.x, nearFar.y);
    glUniform1f(pre->Uniform("u_focusDistance"), s.focusDistance);
    glUniform1f(pre->Uniform("u_focusRange"), s.focusRange);
    Pass(halfA_, Format::Effect, *pre);
    const float radius = (s.blur ? s.blurRadius : s.maxBlur) * px_scale * 0.5f;
    Blur(halfA_, halfB_, Format::Effect, std::max(radius, 0.5f), 0.0f, programs);
  }
  const bool bloom = s.bloom && pre != nullptr;
  if (bloom) {
    Ensure(bloomA_, w / 4, h / 4, Format::Bright);
    Ensure(bloomB_, w / 4, h / 4, Format::Bloom);
    glUseProgram(pre->Id());
    glUniform1i(pre->Uniform("u_mode"), 1);
    glUniform1f(pre->Uniform("u_threshold"), std::max(s.bloomThreshold, 0.01f));
    Pass(bloomA_, Format::Bloom, *pre);
    Blur(bloomA_, bloomB_, Format::Bloom, BloomRadius(w), 0.0f, programs);
  }
  GlProgram* c = programs.Composite();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.z),
             static_cast<GLsizei>(viewport.w));
  if (c == nullptr) return;
  // The composite writes the viewport of the screen (8-bit RGBA) and reads
  // the scene, and what the effects made at half and quarter size.
  traffic_.written += static_cast<uint64_t>(viewport.z) * static_cast<uint64_t>(viewport.w) * 4;
  traffic_.read += Pixels(scene_) * TexelBytes(Format::Scene);
  if (s.depthOfField && need_half) traffic_.read += Pixels(scene_) * 4;
  if (need_half) traffic_.read += Pixels(halfA_) * TexelBytes(Format::Effect);
  if (bloom) traffic_.read += Pixels(bloomA_) * TexelBytes(Format::Bloom);
  // The composite adds the bloom itself; the output stage maps and encodes.
  SetOutput(&s, viewport, false);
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
  glUniform1f(c->Uniform("u_focusDistance"), s.focusDistance);
  glUniform1f(c->Uniform("u_focusRange"), s.focusRange);
  glUniform2f(c->Uniform("u_clip"), nearFar.x, nearFar.y);
  glUniform4f(c->Uniform("u_uvRect"), 0.0f, 0.0f, 1.0f, 1.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
}

size_t PostChain::GpuBytes() const {
  size_t total = 0;
  const auto add = [&](const RenderTarget& t, Format format, size_t depthBytes) {
    if (!t.fbo) return;
    const size_t pixels = static_cast<size_t>(t.width) * static_cast<size_t>(t.height);
    total += pixels * TexelBytes(format) + (t.depth ? pixels * depthBytes : 0);
  };
  add(scene_, Format::Scene, 4);
  add(halfA_, Format::Effect, 0);
  add(halfB_, Format::Effect, 0);
  add(bloomA_, Format::Bright, 2);
  add(bloomB_, Format::Bloom, 0);
  return total;
}

}  // namespace engine::render::gles
