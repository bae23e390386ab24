// Animation clip entries: a glTF animation, from a root node if asked.
#include "tool/packer_builders.h"

#include <filesystem>
#include <string>
#include <vector>

#include "tool/recipe_fields.h"

namespace content {

using nlohmann::json;

bool Packer::BuildClip(const AssetSpec& desc, std::string& error) {
  const gltf::GltfImport* imp = Gltf(desc, error);
  if (imp == nullptr) return false;
  const json& f = desc.fields;
  const int count = static_cast<int>(imp->model().animations.size());
  int animation = Pick(
      f, "animation", count, [&](const std::string& n) { return imp->FindAnimation(n); }, error);
  if (!error.empty()) return false;
  if (animation < 0) {
    if (count != 1) {
      error = "needs \"animation\": the source has " + std::to_string(count) + " animations";
      return false;
    }
    animation = 0;
  }
  const int root = Pick(
      f, "root", static_cast<int>(imp->graph().nodes().size()),
      [&](const std::string& n) { return imp->graph().FindNode(n); }, error);
  if (!error.empty()) return false;
  std::vector<std::string> warnings;
  const auto clip = imp->Clip(animation, root, warnings, error);
  if (!clip) return false;
  for (const std::string& w : warnings) {
    cache_.Note("warning: " + std::filesystem::path(desc.source).filename().string() + ": " + w);
  }
  double frameRate = 0.0;
  if (!ReadFlag(f, "loop", true, clip->loop, error) ||
      !ReadNumber(f, "frameRate", clip->frameRate, frameRate, error)) {
    return false;
  }
  if (!(frameRate > 0.0)) {
    error = "\"frameRate\" must be above 0";
    return false;
  }
  clip->frameRate = static_cast<float>(frameRate);
  if (!desc.name.empty()) clip->SetName(desc.name);
  return Add(*clip, desc.compression, error);
}

}  // namespace content
