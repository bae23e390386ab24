// Shader entries: vertex and fragment sources and the maximum LOD.
#include "tool/packer_builders.h"

#include <cmath>
#include <string>

#include "engine/assets/shader.h"
#include "tool/recipe_fields.h"

namespace content {

engine::Status Packer::BuildShader(const AssetSpec& desc) {
  engine::Shader shader(desc.name);
  const engine::Result<double> read = ReadNumber(desc.fields, "lod", shader.maximumLOD);
  if (!read) return read.ToStatus();
  const double lod = *read;
  if (lod != std::floor(lod) || lod < 0 || lod > 100000) {
    return engine::Failure{"\"lod\" must be a whole number from 0 to 100000"};
  }
  shader.maximumLOD = static_cast<int>(lod);
  for (const char* stage : {"vertex", "fragment"}) {
    const std::string path = desc.fields[stage].get<std::string>();
    const auto bytes = cache_.Bytes(path);
    if (!bytes) {
      return engine::Failure{"'" + path + "' " + bytes.Error()};
    }
    (std::string(stage) == "vertex" ? shader.vertexSource : shader.fragmentSource)
        .assign(bytes->begin(), bytes->end());
  }
  return Add(shader, desc.compression);
}

}  // namespace content
