// GLSL ES 3.00 programs built from a vertex and a fragment source.
//
// Before each stage's source come "#version 300 es", SHADER_LEVEL (the
// shader's level of detail, Shader::maximumLOD), one "#define NAME 1" per
// enabled keyword, and the engine's shader library (gl_shader_library.h):
// vertex inputs, transform, skinning and lighting uniforms.
// Failures are logged with the shader's name, the stage and the driver's log.
// Main thread, with the renderer's context current.
#pragma once

#include <GLES3/gl3.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::render::gles {

enum class ShaderStage { Vertex, Fragment };

// Vertex attribute locations bound before linking, shared by every program
// and every mesh buffer.
enum AttributeLocation : GLuint {
  kAttrPosition = 0,
  kAttrNormal = 1,
  kAttrTangent = 2,
  kAttrUv = 3,
  kAttrJoints = 4,
  kAttrWeights = 5,
};

// True when `keyword` can stand as a preprocessor name ([A-Za-z_][A-Za-z0-9_]*).
bool IsValidKeyword(std::string_view keyword);

// The full text handed to the compiler for one stage. Keywords that are not
// valid names are left out (the caller logs them).
std::string ComposeStage(ShaderStage stage, std::string_view source,
                         std::span<const std::string> keywords, int shaderLevel);

class GlProgram {
 public:
  // Compiles and links; nullptr after error lines naming `name` on failure.
  static std::unique_ptr<GlProgram> Build(std::string_view name, std::string_view vertexSource,
                                          std::string_view fragmentSource,
                                          std::span<const std::string> keywords, int shaderLevel);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  GLuint Id() const { return id_; }
  const std::string& Name() const { return name_; }
  // The location of a uniform (-1 when the program has none of that name); cached.
  GLint Uniform(const std::string& name);

 private:
  GlProgram(GLuint id, std::string name) : id_(id), name_(std::move(name)) {}
  GLuint id_;
  std::string name_;
  std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace engine::render::gles
