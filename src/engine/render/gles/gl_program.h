// GLSL ES 3.00 programs built from a vertex and a fragment source.
//
// Before each stage's source come "#version 300 es", SHADER_LEVEL (the
// shader's level of detail, Shader::maximumLOD), one "#define NAME 1" per
// enabled keyword, and the engine's shader library (gl_shader_library.h):
// the view block, vertex inputs, transform, skinning and shadow uniforms.
// Failures are logged with the shader's name, the stage and the driver's log.
// Main thread, with the renderer's context current.
#pragma once

#include <GLES3/gl3.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
  kAttrColor = 6,
};

// True when `keyword` can stand as a preprocessor name ([A-Za-z_][A-Za-z0-9_]*).
bool IsValidKeyword(std::string_view keyword);

// The full text handed to the compiler for one stage. Keywords that are not
// valid names are left out (the caller logs them). Without `withLibrary` the
// shader library is not placed before the source (the renderer's own
// full-screen and UI programs declare what they use).
std::string ComposeStage(ShaderStage stage, std::string_view source,
                         std::span<const std::string> keywords, int shaderLevel,
                         bool withLibrary = true);

struct ActiveUniform {
  std::string name;
  GLenum type = 0;
  GLint location = -1;
};

// The locations of the engine's own per-draw uniforms (gl_shader_library.h),
// resolved once when the program is linked; -1 where the program has none.
// What every draw of a view shares is in the view block (gl_view_block.h),
// whose binding the program is given when it is linked.
struct DrawUniforms {
  GLint model = -1;
  GLint bones = -1;
  GLint morphCount = -1;
  GLint morphFactors = -1;
  GLint morphs = -1;
  GLint morphRanges = -1;
  GLint shadowMap = -1;
  GLint bloomMap = -1;
};

class GlProgram {
 public:
  // Compiles and links; nullptr after error lines naming `name` on failure.
  static std::unique_ptr<GlProgram> Build(std::string_view name, std::string_view vertexSource,
                                          std::string_view fragmentSource,
                                          std::span<const std::string> keywords, int shaderLevel,
                                          bool withLibrary = true);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  GLuint Id() const { return id_; }
  const std::string& Name() const { return name_; }
  // The location of a uniform (-1 when the program has none of that name); cached.
  GLint Uniform(const std::string& name);
  const DrawUniforms& Draw() const { return draw_; }
  // The active uniforms whose names start with "_": the material properties.
  const std::vector<ActiveUniform>& MaterialUniforms() const { return material_uniforms_; }

 private:
  GlProgram(GLuint id, std::string name);
  GLuint id_;
  std::string name_;
  std::unordered_map<std::string, GLint> uniforms_;
  std::vector<ActiveUniform> material_uniforms_;
  DrawUniforms draw_;
};

}  // namespace engine::render::gles
