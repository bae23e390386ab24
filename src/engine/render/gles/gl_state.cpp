/*
 * Keeps a copy of the bindings, cull mode and uniform values last sent to OpenGL ES, and drops
 * calls that would set what is already set. Each setter compares with that copy, sends and counts
 * the call if it differs, then records the new value. This holds as long as state changes go
 * through here, or the matching Forget call or Reset follows a change made directly. Uniform calls
 * act on the program last given to UseProgram, so that comes first.
 */
#include "render/gles/gl_state.h"

#include <cstring>

namespace engine::render::gles {

void GlState::Reset() {
  ForgetBindings();
  uniforms_.clear();
}

// Uniform values stay, because GL keeps them in the program object, whatever is bound. Unit -1
// matches no real unit, so the next ActiveTexture call is sent.
void GlState::ForgetBindings() {
  programKnown_ = false;
  vertexArrayKnown_ = false;
  cullKnown_ = false;
  activeUnit_ = -1;
  textureKnown_.fill(false);
}

// GL may hand a deleted texture's name out again; a stale match would then skip binding the new
// texture.
void GlState::ForgetTexture(GlTexture texture) {
  for (int u = 0; u < kUnits; ++u) {
    if (textures_[u] == texture) textureKnown_[u] = false;
  }
}

void GlState::ForgetVertexArray(GlVertexArray vertexArray) {
  if (vertexArray_ == vertexArray) vertexArrayKnown_ = false;
}

void GlState::BindVertexArray(GlVertexArray vertexArray) {
  if (vertexArrayKnown_ && vertexArray_ == vertexArray) return;
  glBindVertexArray(vertexArray.Id());
  ++counters_.glCalls;
  vertexArray_ = vertexArray;
  vertexArrayKnown_ = true;
}

void GlState::Cull(GLenum faces) {
  if (cullKnown_ && cull_ == faces) return;
  if (faces == GL_NONE) {
    glDisable(GL_CULL_FACE);
    ++counters_.glCalls;
  } else {
    // From GL_NONE to GL_BACK sends both calls; from GL_BACK to GL_FRONT culling is already on, so
    // glCullFace alone is sent.
    if (!cullKnown_ || cull_ == GL_NONE) {
      glEnable(GL_CULL_FACE);
      ++counters_.glCalls;
    }
    if (!cullKnown_ || cull_ != faces) {
      glCullFace(faces);
      ++counters_.glCalls;
    }
  }
  cull_ = faces;
  cullKnown_ = true;
}

void GlState::UseProgram(GLuint program) {
  if (programKnown_ && program_ == program) {
    ++counters_.programBindsSkipped;
    return;
  }
  glUseProgram(program);
  ++counters_.glCalls;
  ++counters_.programBinds;
  program_ = program;
  programKnown_ = true;
}

void GlState::ActiveTexture(int unit) {
  if (activeUnit_ == unit) return;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  ++counters_.glCalls;
  activeUnit_ = unit;
}

void GlState::BindTexture(int unit, GlTexture texture) {
  if (unit < 0 || unit >= kUnits) return;
  if (textureKnown_[unit] && textures_[unit] == texture) {
    ++counters_.textureBindsSkipped;
    return;
  }
  ActiveTexture(unit);
  glBindTexture(GL_TEXTURE_2D, texture.Id());
  ++counters_.glCalls;
  ++counters_.textureBinds;
  textures_[unit] = texture;
  textureKnown_[unit] = true;
}

void GlState::BindTextures(std::span<const TextureBinding> bindings) {
  // Copied because BindTexture moves activeUnit_. Starting with the active unit saves a switch:
  // with unit 2 active and bindings for 0 and 2, the order 2, 0 switches once, while 0, 2 would
  // switch twice.
  const int first = activeUnit_;
  for (const TextureBinding& b : bindings) {
    if (b.unit == first) BindTexture(b.unit, b.texture);
  }
  for (const TextureBinding& b : bindings) {
    if (b.unit != first) BindTexture(b.unit, b.texture);
  }
}

void GlState::BindForUpload(GlTexture texture, int unit) { BindTexture(unit, texture); }

// Records and counts the value before it is sent, so a caller that gets true must make the
// glUniform call.
bool GlState::Changed(GLint location, const void* bytes, size_t size) {
  if (location < 0 || !programKnown_) {
    // No such uniform, or no program known to hold it: nothing to send.
    ++counters_.uniformsSkipped;
    return false;
  }
  // A location's first use creates an empty entry, whose size differs from the value's, so the
  // value is sent.
  std::vector<uint8_t>& held = uniforms_[program_][location];
  if (held.size() == size && std::memcmp(held.data(), bytes, size) == 0) {
    ++counters_.uniformsSkipped;
    return false;
  }
  held.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  ++counters_.glCalls;
  ++counters_.uniformCalls;
  return true;
}

void GlState::Uniform1i(GLint location, GLint v) {
  if (Changed(location, &v, sizeof(v))) glUniform1i(location, v);
}

void GlState::Uniform1f(GLint location, float v) {
  if (Changed(location, &v, sizeof(v))) glUniform1f(location, v);
}

void GlState::Uniform2f(GLint location, float x, float y) {
  const float v[2] = {x, y};
  if (Changed(location, v, sizeof(v))) glUniform2f(location, x, y);
}

void GlState::Uniform3f(GLint location, float x, float y, float z) {
  const float v[3] = {x, y, z};
  if (Changed(location, v, sizeof(v))) glUniform3f(location, x, y, z);
}

void GlState::Uniform4f(GLint location, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  if (Changed(location, v, sizeof(v))) glUniform4f(location, x, y, z, w);
}

void GlState::UniformMatrix4(GLint location, const Mat4& m) {
  if (Changed(location, &m[0][0], sizeof(Mat4))) glUniformMatrix4fv(location, 1, GL_FALSE, &m[0][0]);
}

// The whole array is compared as one value: 16 vectors are 256 bytes, and another count at the
// same location is sent again.
void GlState::Uniform4fv(GLint location, int count, const float* v) {
  if (Changed(location, v, sizeof(float) * 4 * static_cast<size_t>(count))) glUniform4fv(location, count, v);
}

FrameCounters GlState::TakeCounters() {
  const FrameCounters out = counters_;
  counters_ = {};
  return out;
}

}  // namespace engine::render::gles
