// The programs of materials and the renderer's own (private to the backend).
//
// A material's program is its shader's source built with the material's
// keywords and the shader's level (Shader::maximumLOD); one build per
// distinct combination. A shader without source, or whose source does not
// build, is drawn with the built-in unlit program, with one warning per shader.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/material.h"
#include "render/gles/gl_program.h"
#include "render/gles/gl_resources.h"

namespace engine::render::gles {

// Texture units: 0 stays white (unset samplers read it), 1 bones, 2 shadow
// map, 3 blend-shape deltas, 4 their runs per vertex, 5 and up the
// material's textures (15 is kept for uploads, GlState).
inline constexpr GLint kUnitBones = 1;
inline constexpr GLint kUnitShadow = 2;
inline constexpr GLint kUnitMorphs = 3;
inline constexpr GLint kUnitMorphRanges = 4;
inline constexpr GLint kUnitFirstMaterial = 5;

class ProgramCache {
 public:
  // The program for `material` (nullptr material: the unlit program).
  GlProgram* ForMaterial(const Material* material);
  GlProgram* Unlit();
  GlProgram* Depth();
  GlProgram* Ui();
  GlProgram* Prefilter();
  GlProgram* Blur();
  GlProgram* Composite();
  GlProgram* Background();

  // Sets the bound program's material uniforms from `material`; properties it
  // lacks get defaults (colours white, emission black, floats 0, textures
  // white, normal maps flat).
  // Through `state`, so values the program holds already are not sent again.
  // The textures are added to `textures`, for the draw to bind with its own.
  static void ApplyMaterial(GlProgram& program, const Material* material, GlResources& resources, GlState& state,
                            std::vector<TextureBinding>& textures);

 private:
  GlProgram* Builtin(std::unique_ptr<GlProgram>& slot, const char* name, const char* vs, const char* fs,
                     bool withLibrary);
  std::map<std::string, std::unique_ptr<GlProgram>> programs_;
  std::set<std::string> failed_;
  std::set<std::string> warned_;
  std::unique_ptr<GlProgram> unlit_, depth_, ui_, prefilter_, blur_, composite_, background_;
};

}  // namespace engine::render::gles
