// Shaders: a name, a level of detail and the GLSL ES 3.00 program text the
// renderer compiles for it.
//
// Materials refer to a shader by name. The renderer owns the compiled GPU
// program; this object only carries the source. A shader without source text
// (a material whose shader was not found) is drawn with the renderer's
// fallback program.
#pragma once

#include <memory>
#include <string>

#include "engine/assets/asset.h"

namespace engine {

class Shader final : public Asset {
  ENGINE_ASSET(Shader)

 public:
  explicit Shader(std::string name = {});

  // Level of detail: the quality profile lowers it on weak devices; the
  // renderer leaves out the features the shader marks above this level.
  int maximumLOD = 600;
  // GLSL ES 3.00 source of the vertex and fragment stages, without the
  // "#version" line (the renderer adds it together with the keyword defines).
  std::string vertexSource;
  std::string fragmentSource;

  bool HasSource() const { return !vertexSource.empty() && !fragmentSource.empty(); }

  std::shared_ptr<Shader> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }
};

}  // namespace engine
