#include "engine/assets/shader.h"

namespace engine {

Shader::Shader(std::string name) : Asset(std::move(name)) {}

std::shared_ptr<Shader> Shader::Copy() const {
  auto s = std::make_shared<Shader>(Name());
  s->maximumLOD = maximumLOD;
  s->vertexSource = vertexSource;
  s->fragmentSource = fragmentSource;
  return s;
}

}  // namespace engine
