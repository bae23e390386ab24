/*
 * Finds or builds the program for a draw and fills in its material uniforms. ForMaterial() files
 * built programs and failed builds under the same form of key, so a combination is compiled once
 * whether it succeeds or not, and it falls back to Unlit(). The built-in programs are made on
 * first request, in slots of their own. Returned pointers stay owned by the cache, and one is null
 * when a built-in program does not build.
 */
#include "render/gles/gl_program_cache.h"

#include <vector>

#include "engine/log.h"
#include "render/gles/gl_builtin_shaders.h"

namespace engine::render::gles {

// The built-in programs take no keywords and see 600 as SHADER_LEVEL. A filled slot is returned as
// it is.
GlProgram* ProgramCache::Builtin(std::unique_ptr<GlProgram>& slot, const char* name, const char* vs,
                                 const char* fs, bool withLibrary) {
  if (!slot) slot = GlProgram::Build(name, vs, fs, {}, 600, withLibrary);
  return slot.get();
}

GlProgram* ProgramCache::Unlit() { return Builtin(unlit_, "Tavo/Unlit", kUnlitVertex, kUnlitFragment, true); }
GlProgram* ProgramCache::Depth() { return Builtin(depth_, "Tavo/ShadowDepth", kDepthVertex, kDepthFragment, true); }
GlProgram* ProgramCache::Ui() { return Builtin(ui_, "Tavo/UI", kUiVertex, kUiFragment, false); }
GlProgram* ProgramCache::Prefilter() {
  return Builtin(prefilter_, "Tavo/Prefilter", kFullscreenVertex, kPrefilterFragment, false);
}
GlProgram* ProgramCache::Blur() { return Builtin(blur_, "Tavo/Blur", kFullscreenVertex, kBlurFragment, false); }
GlProgram* ProgramCache::Composite() {
  return Builtin(composite_, "Tavo/Composite", kFullscreenVertex, kCompositeFragment, true);
}
GlProgram* ProgramCache::Background() {
  return Builtin(background_, "Tavo/Background", kBackgroundVertex, kBackgroundFragment, true);
}

GlProgram* ProgramCache::ForMaterial(const Material* material) {
  const Shader* shader = material != nullptr ? material->shader().get() : nullptr;
  if (shader == nullptr || shader->Destroyed() || !shader->HasSource()) {
    const std::string name = shader != nullptr ? shader->Name() : std::string("(none)");
    // Warned once per name; materials without a shader share the name "(none)" and so a single
    // warning.
    if (warned_.insert(name).second) {
      Log::Warning("Shader \"" + name + "\" is unknown or has no source: drawn with the built-in unlit program");
    }
    return Unlit();
  }
  // Shader 12 at level 300 with keywords A and B gives "12|300|A|B". The order in which Keywords()
  // yields them is part of the key.
  std::string key = std::to_string(shader->InstanceId()) + "|" + std::to_string(shader->maximumLOD);
  std::vector<std::string> keywords;
  for (const auto& k : material->Keywords()) {
    key += "|" + k;
    keywords.push_back(k);
  }
  if (auto it = programs_.find(key); it != programs_.end()) return it->second.get();
  // Without this a shader that does not build would be compiled, and its errors logged, at each
  // draw.
  if (failed_.count(key) != 0) return Unlit();
  auto p = GlProgram::Build(shader->Name(), shader->vertexSource, shader->fragmentSource, keywords,
                            shader->maximumLOD);
  if (!p) {
    failed_.insert(key);
    Log::Warning("Shader \"" + shader->Name() + "\" does not build: drawn with the built-in unlit program");
    return Unlit();
  }
  // Taken before the move empties p; the program itself stays at the same address inside the map.
  GlProgram* raw = p.get();
  programs_.emplace(key, std::move(p));
  return raw;
}

void ProgramCache::ApplyMaterial(GlProgram& program, const Material* m, GlResources& resources, GlState& state,
                                 std::vector<TextureBinding>& textures) {
  // Samplers get consecutive units in list order, so two of them get 5 and 6. Because that order
  // is fixed per program, a sampler keeps its unit from one material to the next.
  GLint unit = kUnitFirstMaterial;
  for (const ActiveUniform& u : program.MaterialUniforms()) {
    switch (u.type) {
      case GL_FLOAT:
        state.Uniform1f(u.location, m != nullptr ? m->GetFloat(u.name) : 0.0f);
        break;
      case GL_FLOAT_VEC4: {
        Vec4 c(1.0f);
        if (m != nullptr && m->HasColor(u.name)) {
          c = m->GetColor(u.name);
        } else if (u.name.find("Emission") != std::string::npos) {
          c = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        }
        state.Uniform4f(u.location, c.r, c.g, c.b, c.a);
        break;
      }
      case GL_FLOAT_VEC3: {
        const Vec4 c = m != nullptr ? m->GetColor(u.name) : Vec4(1.0f);
        state.Uniform3f(u.location, c.r, c.g, c.b);
        break;
      }
      case GL_INT:
      case GL_BOOL:
        // The cast cuts off the fraction before GL sees the value: 1.9 becomes 1, and 0.5 becomes
        // 0, which is false for a bool.
        state.Uniform1i(u.location, m != nullptr ? static_cast<GLint>(m->GetFloat(u.name)) : 0);
        break;
      case GL_SAMPLER_2D: {
        GlTexture tex;
        if (m != nullptr && m->HasTexture(u.name) && m->GetTexture(u.name)) {
          tex = resources.Texture(m->GetTexture(u.name));
        } else if (u.name.find("Bump") != std::string::npos || u.name.find("Normal") != std::string::npos) {
          tex = resources.FlatNormal();
        } else {
          tex = resources.White();
        }
        textures.push_back({unit, tex});
        state.Uniform1i(u.location, unit);
        ++unit;
        break;
      }
      // Uniforms of other types, such as vec2 or matrices, are not written here.
      default:
        break;
    }
  }
}

}  // namespace engine::render::gles
