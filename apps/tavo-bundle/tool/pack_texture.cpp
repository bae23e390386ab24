// Texture entries: a glTF image or an image file, with its sampling settings.
#include "tool/packer_builders.h"

#include <memory>

#include "engine/assets/texture2d.h"
#include "tool/recipe_fields.h"

namespace content {

bool Packer::BuildTexture(const AssetSpec& desc, std::string& error) {
  std::shared_ptr<engine::Texture2D> texture;
  if (IsGltf(desc.source)) {
    const gltf::GltfImport* imp = Gltf(desc.source, nullptr, error);
    const int image = imp ? PickImage(*imp, desc.fields, error) : -1;
    if (image < 0) return false;
    texture = imp->Texture(image, texture_names_.at({desc.source, image}), error);
    if (!texture) return false;
  } else {
    if (desc.fields.contains("image")) {
      error = "\"image\" needs a glTF \"source\"";
      return false;
    }
    const auto bytes = cache_.Bytes(desc.source);
    if (!bytes) {
      error = "'" + desc.source + "' " + bytes.Error();
      return false;
    }
    texture = std::make_shared<engine::Texture2D>(desc.name.empty() ? Stem(desc.source) : desc.name);
    if (engine::Status decoded = texture->LoadImage(*bytes, engine::TextureLimits{}); !decoded) {
      error = "'" + desc.source + "': " + decoded.Error();
      return false;
    }
  }
  return ReadSampling(desc.fields, *texture, error) && Add(*texture, desc.compression, error);
}

}  // namespace content
