// Shader entries: vertex and fragment sources and the maximum LOD.
#include "tool/packer_builders.h"

#include <cmath>
#include <string>

#include "engine/assets/shader.h"
#include "tool/recipe_fields.h"

namespace content {

bool Packer::BuildShader(const AssetSpec& desc, std::string& error) {
  engine::Shader shader(desc.name);
  double lod = shader.maximumLOD;
  if (!ReadNumber(desc.fields, "lod", lod, lod, error)) return false;
  if (lod != std::floor(lod) || lod < 0 || lod > 100000) {
    error = "\"lod\" must be a whole number from 0 to 100000";
    return false;
  }
  shader.maximumLOD = static_cast<int>(lod);
  for (const char* stage : {"vertex", "fragment"}) {
    const std::string path = desc.fields[stage].get<std::string>();
    const auto bytes = cache_.Bytes(path);
    if (!bytes) {
      error = "'" + path + "' " + bytes.Error();
      return false;
    }
    (std::string(stage) == "vertex" ? shader.vertexSource : shader.fragmentSource)
        .assign(bytes->begin(), bytes->end());
  }
  return Add(shader, desc.compression, error);
}

}  // namespace content
