#include "asset_codec.h"

#include "codec_parts.h"
#include "engine/assets/shader.h"
#include "engine/assets/texture2d.h"

namespace engine::bundle {

Result<std::vector<uint8_t>> EncodeAsset(const Asset& asset) {
  ByteWriter w;
  Status checked;
  switch (asset.Type()) {
    case AssetType::Mesh: {
      const auto& m = static_cast<const Mesh&>(asset);
      checked = m.Validate();
      if (checked) EncodeMesh(m, w);
      break;
    }
    case AssetType::Material:
      checked = EncodeMaterial(static_cast<const Material&>(asset), w);
      break;
    case AssetType::Shader:
      EncodeShader(static_cast<const Shader&>(asset), w);
      break;
    case AssetType::Texture2D: {
      const auto& t = static_cast<const Texture2D&>(asset);
      if (t.width() < 1 || t.height() < 1) checked = Failure{"texture has no pixels"};
      if (checked) EncodeTexture(t, w);
      break;
    }
    case AssetType::AnimationClip: {
      const auto& c = static_cast<const AnimationClip&>(asset);
      checked = c.Validate();
      if (checked) EncodeClip(c, w);
      break;
    }
    case AssetType::AnimatorController:
      checked = EncodeController(static_cast<const AnimatorController&>(asset), w);
      break;
    case AssetType::AnimatorOverrideController:
      checked = EncodeOverride(static_cast<const AnimatorOverrideController&>(asset), w);
      break;
    case AssetType::TextAsset:
      w.Raw(static_cast<const TextAsset&>(asset).bytes().data(), static_cast<const TextAsset&>(asset).bytes().size());
      break;
    case AssetType::Template:
    case AssetType::SceneTemplate: {
      const auto& t = static_cast<const Template&>(asset);
      checked = t.Validate();
      if (checked) checked = EncodeTemplate(t, w);
      break;
    }
    case AssetType::Manifest: {
      const auto& m = static_cast<const Manifest&>(asset);
      checked = m.Validate();
      if (checked) EncodeManifest(m, w);
      break;
    }
  }
  if (!checked) {
    return Failure{std::string(AssetTypeName(asset.Type())) + " '" + asset.Name() + "': " + checked.Error()};
  }
  return std::move(w.data());
}

Result<std::shared_ptr<Asset>> DecodeAsset(AssetType type, std::string name, std::span<const uint8_t> payload,
                                           ReferenceResolver& resolver) {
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
  if (!r.ok() || !asset) return Failure{r.ok() ? "cannot be decoded" : r.error()};
  return asset;
}

}  // namespace engine::bundle
