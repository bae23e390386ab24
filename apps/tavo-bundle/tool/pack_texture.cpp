// Texture entries: a glTF image or an image file, with its sampling settings.
#include "tool/packer_builders.h"

#include <memory>

#include "engine/assets/texture2d.h"
#include "tool/recipe_fields.h"

namespace content {

engine::Status Packer::BuildTexture(const AssetSpec& desc) {
  std::shared_ptr<engine::Texture2D> texture;
  if (IsGltf(desc.source)) {
    const engine::Result<const gltf::GltfImport*> imp = Gltf(desc.source, nullptr);
    if (!imp) return imp.ToStatus();
    const engine::Result<int> image = PickImage(**imp, desc.fields);
    if (!image) return image.ToStatus();
    engine::Result<std::shared_ptr<engine::Texture2D>> decoded =
        (*imp)->Texture(*image, texture_names_.at({desc.source, *image}));
    if (!decoded) return decoded.ToStatus();
    texture = std::move(*decoded);
  } else {
    if (desc.fields.contains("image")) {
      return engine::Failure{"\"image\" needs a glTF \"source\""};
    }
    const auto bytes = cache_.Bytes(desc.source);
    if (!bytes) {
      return engine::Failure{"'" + desc.source + "' " + bytes.Error()};
    }
    texture = std::make_shared<engine::Texture2D>(desc.name.empty() ? Stem(desc.source) : desc.name);
    if (engine::Status decoded = texture->LoadImage(*bytes, engine::TextureLimits{}); !decoded) {
      return engine::Failure{"'" + desc.source + "': " + decoded.Error()};
    }
  }
  if (engine::Status sampling = ReadSampling(desc.fields, *texture); !sampling) return sampling;
  return Add(*texture, desc.compression);
}

}  // namespace content
