// Animation clip entries: a glTF animation, from a root node if asked.
#include "tool/packer_builders.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tool/recipe_fields.h"

namespace content {

using nlohmann::json;

engine::Status Packer::BuildClip(const AssetSpec& desc) {
  const engine::Result<const gltf::GltfImport*> source = Gltf(desc);
  if (!source) return source.ToStatus();
  const gltf::GltfImport* imp = *source;
  const json& f = desc.fields;
  const int count = static_cast<int>(imp->model().animations.size());
  const engine::Result<int> picked =
      Pick(f, "animation", count, [&](const std::string& n) { return imp->FindAnimation(n); });
  if (!picked) return picked.ToStatus();
  int animation = *picked;
  if (animation < 0) {
    if (count != 1) {
      return engine::Failure{"needs \"animation\": the source has " + std::to_string(count) + " animations"};
    }
    animation = 0;
  }
  const engine::Result<int> root = Pick(f, "root", static_cast<int>(imp->graph().nodes().size()),
                                        [&](const std::string& n) { return imp->graph().FindNode(n); });
  if (!root) return root.ToStatus();
  std::vector<std::string> warnings;
  const engine::Result<std::shared_ptr<engine::AnimationClip>> built = imp->Clip(animation, *root, warnings);
  if (!built) return built.ToStatus();
  const std::shared_ptr<engine::AnimationClip>& clip = *built;
  for (const std::string& w : warnings) {
    cache_.Note("warning: " + std::filesystem::path(desc.source).filename().string() + ": " + w);
  }
  const engine::Result<bool> loop = ReadFlag(f, "loop", true);
  if (!loop) return loop.ToStatus();
  clip->loop = *loop;
  const engine::Result<double> rate = ReadNumber(f, "frameRate", clip->frameRate);
  if (!rate) return rate.ToStatus();
  const double frameRate = *rate;
  if (!(frameRate > 0.0)) {
    return engine::Failure{"\"frameRate\" must be above 0"};
  }
  clip->frameRate = static_cast<float>(frameRate);
  if (!desc.name.empty()) clip->SetName(desc.name);
  return Add(*clip, desc.compression);
}

}  // namespace content
