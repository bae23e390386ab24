/*
 * Turns a vertex and a fragment source into a linked GL program and records what a draw needs to
 * know about it. Build() composes the text of both stages, compiles them, fixes the attribute
 * locations, links, and hands the id to the private constructor, which queries it for material
 * uniforms, per-draw locations and uniform blocks. When a compile or the link fails, the driver's
 * message is logged, the shaders or program made so far are deleted and nullptr comes back, so a
 * GlProgram that exists has linked. The object owns its id and deletes it in the destructor.
 */
#include "render/gles/gl_program.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.h"
#include "render/gles/gl_shader_library.h"
#include "render/gles/gl_view_block.h"

namespace engine::render::gles {
namespace {

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The reported length counts the terminating null, so 1 means an empty log.
  if (length <= 1) return "(no log)";
  std::string log(static_cast<size_t>(length), '\0');
  if (program) {
    glGetProgramInfoLog(object, length, nullptr, log.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, log.data());
  }
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// Returns a compiled shader that the caller has to delete, or 0 after logging the driver's
// message.
GLuint Compile(std::string_view name, ShaderStage stage, const std::string& text) {
  GLuint s = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  const char* src = text.c_str();
  const auto len = static_cast<GLint>(text.size());
  glShaderSource(s, 1, &src, &len);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    Log::Error("Shader \"" + std::string(name) + "\": the " +
               (stage == ShaderStage::Vertex ? "vertex" : "fragment") +
               " stage does not compile: " + InfoLog(s, false));
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// A digit is refused in first place only: "_FOG2" passes, "2D" does not. A keyword with a space or
// a line break would otherwise put further text into the generated #define line.
bool IsValidKeyword(std::string_view k) {
  if (k.empty()) return false;
  for (size_t i = 0; i < k.size(); ++i) {
    const char c = k[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!alpha && !(digit && i > 0)) return false;
  }
  return true;
}

std::string ComposeStage(ShaderStage stage, std::string_view source,
                         std::span<const std::string> keywords, int shaderLevel, bool withLibrary) {
  // GLSL ES 3.00 accepts #version only on the first line, so nothing may be put before it.
  std::string out = "#version 300 es\n";
  out += "#define SHADER_LEVEL " + std::to_string(shaderLevel) + "\n";
  for (const auto& k : keywords) {
    if (IsValidKeyword(k)) out += "#define " + k + " 1\n";
  }
  if (withLibrary) {
    out += kViewBlockLibrary;
    out += stage == ShaderStage::Vertex ? kVertexLibrary : kFragmentLibrary;
  } else {
    out += "precision highp float;\nprecision highp int;\n";
  }
  // Line numbers in driver messages count from the shader's own first line.
  out += "#line 1\n";
  out += source;
  // Ends a last source line that has no line break of its own; without it the epilogue would run
  // into that line, or vanish in a trailing // comment.
  out += "\n";
  // Comes after the source because GLSL needs a name declared before it is used.
  if (withLibrary && stage == ShaderStage::Fragment) out += kFragmentEpilogue;
  return out;
}

std::unique_ptr<GlProgram> GlProgram::Build(std::string_view name, std::string_view vertexSource,
                                            std::string_view fragmentSource,
                                            std::span<const std::string> keywords,
                                            int shaderLevel, bool withLibrary) {
  // ComposeStage() drops bad names silently and runs once per stage, so they are reported here,
  // one line each, and the build goes on without them.
  for (const auto& k : keywords) {
    if (!IsValidKeyword(k)) {
      Log::Error("Shader \"" + std::string(name) + "\": keyword \"" + k +
                 "\" is not a valid name; left out");
    }
  }
  GLuint vs = Compile(name, ShaderStage::Vertex,
                      ComposeStage(ShaderStage::Vertex, vertexSource, keywords, shaderLevel, withLibrary));
  if (vs == 0) return nullptr;
  GLuint fs = Compile(name, ShaderStage::Fragment,
                      ComposeStage(ShaderStage::Fragment, fragmentSource, keywords, shaderLevel, withLibrary));
  if (fs == 0) {
    glDeleteShader(vs);
    return nullptr;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Locations set here take effect at the next link, so these calls have to stay before
  // glLinkProgram. Naming an attribute the shader does not have is no error.
  glBindAttribLocation(p, kAttrPosition, "a_position");
  glBindAttribLocation(p, kAttrNormal, "a_normal");
  glBindAttribLocation(p, kAttrTangent, "a_tangent");
  glBindAttribLocation(p, kAttrUv, "a_uv");
  glBindAttribLocation(p, kAttrJoints, "a_joints");
  glBindAttribLocation(p, kAttrWeights, "a_weights");
  glBindAttribLocation(p, kAttrColor, "a_color");
  glLinkProgram(p);
  // An attached shader is only marked for deletion; GL frees it when the program is deleted, which
  // also covers the failed link below.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    Log::Error("Shader \"" + std::string(name) + "\" does not link: " + InfoLog(p, true));
    glDeleteProgram(p);
    return nullptr;
  }
  // The constructor is private, which puts it out of reach of std::make_unique.
  return std::unique_ptr<GlProgram>(new GlProgram(p, std::string(name)));
}

GlProgram::GlProgram(GLuint id, std::string name) : id_(id), name_(std::move(name)) {
  GLint count = 0;
  glGetProgramiv(id_, GL_ACTIVE_UNIFORMS, &count);
  GLint max_len = 0;
  glGetProgramiv(id_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &max_len);
  std::vector<char> buf(static_cast<size_t>(std::max(max_len, 1)));
  for (GLint i = 0; i < count; ++i) {
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(id_, static_cast<GLuint>(i), max_len, &len, &size, &type, buf.data());
    std::string n(buf.data(), static_cast<size_t>(len));
    // The list keeps the driver's order, and ProgramCache::ApplyMaterial() hands out texture units
    // along it.
    if (n.empty() || n[0] != '_') continue;
    material_uniforms_.push_back({n, type, glGetUniformLocation(id_, n.c_str())});
  }
  const auto at = [&](const char* uniform) { return glGetUniformLocation(id_, uniform); };
  draw_.model = at("tavo_Model");
  draw_.bones = at("tavo_Bones");
  draw_.morphCount = at("tavo_MorphCount");
  draw_.morphFactors = at("tavo_MorphFactors[0]");
  draw_.morphs = at("tavo_Morphs");
  draw_.morphRanges = at("tavo_MorphRanges");
  draw_.shadowMap = at("tavo_ShadowMap");
  draw_.bloomMap = at("tavo_BloomMap");
  // The output stage's block is read from the post chain's buffer.
  const GLuint output = glGetUniformBlockIndex(id_, "TavoOutput");
  if (output != GL_INVALID_INDEX) glUniformBlockBinding(id_, output, kOutputBlockBinding);
  const GLuint view = glGetUniformBlockIndex(id_, "TavoView");
  if (view != GL_INVALID_INDEX) glUniformBlockBinding(id_, view, kViewBlockBinding);
}

GlProgram::~GlProgram() { glDeleteProgram(id_); }

// A miss is cached as well: -1 is stored under the name, so the driver is asked once per name.
GLint GlProgram::Uniform(const std::string& name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  const GLint loc = glGetUniformLocation(id_, name.c_str());
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace engine::render::gles
