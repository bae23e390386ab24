#include "asset_codec.h"

#include "codec_parts.h"
#include "engine/assets/shader.h"
#include "engine/assets/texture2d.h"

namespace engine::bundle {

bool EncodeAsset(const Asset& asset, std::vector<uint8_t>& payload, std::string& error) {
  ByteWriter w;
  std::string why;
  switch (asset.Type()) {
    case AssetType::Mesh: {
      const auto& m = static_cast<const Mesh&>(asset);
      why = m.Validate().Error();
      if (why.empty()) EncodeMesh(m, w);
      break;
    }
    case AssetType::Material:
      EncodeMaterial(static_cast<const Material&>(asset), w, why);
      break;
    case AssetType::Shader:
      EncodeShader(static_cast<const Shader&>(asset), w);
      break;
    case AssetType::Texture2D: {
      const auto& t = static_cast<const Texture2D&>(asset);
      if (t.width() < 1 || t.height() < 1) why = "texture has no pixels";
      if (why.empty()) EncodeTexture(t, w);
      break;
    }
    case AssetType::AnimationClip: {
      const auto& c = static_cast<const AnimationClip&>(asset);
      why = c.Validate().Error();
      if (why.empty()) EncodeClip(c, w);
      break;
    }
    case AssetType::AnimatorController:
      EncodeController(static_cast<const AnimatorController&>(asset), w, why);
      break;
    case AssetType::AnimatorOverrideController:
      EncodeOverride(static_cast<const AnimatorOverrideController&>(asset), w, why);
      break;
    case AssetType::TextAsset:
      w.Raw(static_cast<const TextAsset&>(asset).bytes().data(), static_cast<const TextAsset&>(asset).bytes().size());
      break;
    case AssetType::Template:
    case AssetType::SceneTemplate: {
      const auto& t = static_cast<const Template&>(asset);
      why = t.Validate().Error();
      if (why.empty()) EncodeTemplate(t, w, why);
      break;
    }
    case AssetType::Manifest: {
      const auto& m = static_cast<const Manifest&>(asset);
      why = m.Validate().Error();
      if (why.empty()) EncodeManifest(m, w);
      break;
    }
  }
  if (!why.empty()) {
    error = std::string(AssetTypeName(asset.Type())) + " '" + asset.Name() + "': " + why;
    return false;
  }
  payload = std::move(w.data());
  return true;
}

std::shared_ptr<Asset> DecodeAsset(AssetType type, std::string name, std::span<const uint8_t> payload,
                                   ReferenceResolver& resolver, std::string& error) {
  ByteReader r(payload);
  std::shared_ptr<Asset> asset;
  switch (type) {
    case AssetType::Mesh: asset = DecodeMesh(name, r); break;
    case AssetType::Material: asset = DecodeMaterial(name, r, resolver); break;
    case AssetType::Shader: asset = DecodeShader(name, r); break;
    case AssetType::Texture2D: asset = DecodeTexture(name, r); break;
    case AssetType::AnimationClip: asset = DecodeClip(name, r); break;
    case AssetType::AnimatorController: asset = DecodeController(name, r, resolver); break;
    case AssetType::AnimatorOverrideController: asset = DecodeOverride(name, r, resolver); break;
    case AssetType::TextAsset: {
      auto bytes = r.Take(payload.size());
      asset = std::make_shared<TextAsset>(name, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      break;
    }
    case AssetType::Template:
    case AssetType::SceneTemplate: asset = DecodeTemplate(name, type, r, resolver); break;
    case AssetType::Manifest: asset = DecodeManifest(name, r); break;
  }
  if (r.ok() && !r.AtEnd()) r.Fail(std::to_string(r.remaining()) + " bytes left over after the data");
  if (!r.ok() || !asset) {
    error = r.ok() ? "cannot be decoded" : r.error();
    return nullptr;
  }
  return asset;
}

}  // namespace engine::bundle
