// GL object names tagged with their kind (private to the OpenGL ES backend):
// a texture's name cannot be bound as a vertex array or deleted as a buffer.
// A name is a plain value: it owns nothing; whoever made the object deletes it
// (Delete below) and forgets it in the state cache first where it may be bound.
#pragma once

#include <GLES3/gl3.h>

namespace engine::render::gles {

template <class Kind>
class GlName {
 public:
  constexpr GlName() = default;
  constexpr explicit GlName(GLuint id) : id_(id) {}
  constexpr GLuint Id() const { return id_; }
  constexpr explicit operator bool() const { return id_ != 0; }
  // Where glGen* writes a new name.
  GLuint* Out() { return &id_; }
  friend constexpr bool operator==(GlName, GlName) = default;

 private:
  GLuint id_ = 0;
};

using GlTexture = GlName<struct GlTextureKind>;
using GlBuffer = GlName<struct GlBufferKind>;
using GlVertexArray = GlName<struct GlVertexArrayKind>;
using GlFramebuffer = GlName<struct GlFramebufferKind>;

// Deletes the object (nothing for an empty name) and empties the name.
inline void Delete(GlTexture& t) {
  if (t) glDeleteTextures(1, t.Out());
  t = {};
}
inline void Delete(GlBuffer& b) {
  if (b) glDeleteBuffers(1, b.Out());
  b = {};
}
inline void Delete(GlVertexArray& v) {
  if (v) glDeleteVertexArrays(1, v.Out());
  v = {};
}
inline void Delete(GlFramebuffer& f) {
  if (f) glDeleteFramebuffers(1, f.Out());
  f = {};
}

}  // namespace engine::render::gles
