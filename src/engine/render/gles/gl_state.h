// The GL state the renderer sets most, cached so that only changes reach the
// driver (private to the OpenGL ES backend).
//
// Program, vertex array and 2D texture binds and face-culling changes are
// dropped when the context (or the unit) holds that already; uniforms are
// dropped when the program holds that value already, and never sent to
// location -1. Uniform values are kept per program and location, as GL keeps
// them.
//
// Code that binds programs or textures without the cache calls
// ForgetBindings() afterwards; deleting a texture or a vertex array goes
// through Forget*(), since GL hands their names out again. Programs live as
// long as the renderer's GPU objects. Reset() is the one point to call when
// those objects are dropped or the context was made anew (or its state
// changed behind the cache in any other way): everything is forgotten.
//
// Counts what it issues and what it left out (FrameCounters); the renderer
// takes them once a frame. Main thread, with the context current.
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/render/frame_counters.h"
#include "render/gles/gl_names.h"

namespace engine::render::gles {

// A texture a draw samples, and the unit it samples it on.
struct TextureBinding {
  int unit = 0;
  GlTexture texture;
};

class GlState {
 public:
  // The unit textures are bound to for uploads, apart from the units draws sample.
  static constexpr int kUploadUnit = 15;

  void Reset();
  void ForgetBindings();
  void ForgetTexture(GlTexture texture);
  void ForgetVertexArray(GlVertexArray vertexArray);

  void UseProgram(GLuint program);
  void BindTexture(int unit, GlTexture texture);
  // Binds a draw's textures (one per unit), the one on the active unit first:
  // a draw that changes n units then switches the active unit n - 1 times
  // where the last draw left it on one of them, instead of n.
  void BindTextures(std::span<const TextureBinding> bindings);
  // Binds `texture` to specify its contents: on the upload unit, or on `unit`
  // for a texture a draw samples there next (which then binds nothing more).
  void BindForUpload(GlTexture texture, int unit = kUploadUnit);
  void BindVertexArray(GlVertexArray vertexArray);
  // Face culling: GL_NONE (off), GL_FRONT or GL_BACK.
  void Cull(GLenum faces);

  // Uniforms of the program in use.
  void Uniform1i(GLint location, GLint v);
  void Uniform1f(GLint location, float v);
  void Uniform2f(GLint location, float x, float y);
  void Uniform3f(GLint location, float x, float y, float z);
  void Uniform4f(GLint location, float x, float y, float z, float w);
  void UniformMatrix4(GLint location, const Mat4& m);
  void Uniform4fv(GLint location, int count, const float* v);

  // Other calls made beside the cache, counted as they are made.
  void Counted(uint64_t calls = 1) { counters_.glCalls += calls; }
  void Draw() {
    ++counters_.glCalls;
    ++counters_.drawCalls;
  }
  void Uploaded(uint64_t bytes) { counters_.bytesUploaded += bytes; }
  void TargetTraffic(uint64_t written, uint64_t read) {
    counters_.targetBytesWritten += written;
    counters_.targetBytesRead += read;
  }

  // The counts since the last call, which starts new ones.
  FrameCounters TakeCounters();

 private:
  // True (and the new value kept) when `bytes` differ from what the program
  // in use holds at `location`.
  bool Changed(GLint location, const void* bytes, size_t size);
  void ActiveTexture(int unit);

  static constexpr int kUnits = 16;
  GLuint program_ = 0;
  bool programKnown_ = false;
  GlVertexArray vertexArray_;
  bool vertexArrayKnown_ = false;
  GLenum cull_ = GL_NONE;
  bool cullKnown_ = false;
  int activeUnit_ = -1;
  std::array<GlTexture, kUnits> textures_{};
  std::array<bool, kUnits> textureKnown_{};
  // Per program, per location: the value's bytes.
  std::unordered_map<GLuint, std::unordered_map<GLint, std::vector<uint8_t>>> uniforms_;
  FrameCounters counters_;
};

}  // namespace engine::render::gles
