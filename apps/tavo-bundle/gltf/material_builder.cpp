#include "gltf/material_builder.h"

#include <cmath>
#include <limits>

#include "gltf/mtoon.h"
#include "gltf/texture_transform.h"

namespace content::gltf {
namespace {

// A float of the file's number; `fallback` for one that is not finite or
// does not fit a float.
float Finite(double v, float fallback) {
  return std::isfinite(v) && std::abs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : fallback;
}

}  // namespace

int TextureImage(const tinygltf::Model& model, int texture) {
  if (texture < 0 || static_cast<size_t>(texture) >= model.textures.size()) return -1;
  const tinygltf::Texture& t = model.textures[static_cast<size_t>(texture)];
  int image = t.source;
  if (image < 0) {
    const auto ext = t.extensions.find("KHR_texture_basisu");
    if (ext != t.extensions.end() && ext->second.IsObject() && ext->second.Has("source") &&
        Member(ext->second, "source").IsNumber()) {
      image = static_cast<int>(Member(ext->second, "source").GetNumberAsDouble());
    }
  }
  return image >= 0 && static_cast<size_t>(image) < model.images.size() ? image : -1;
}

void RecordSampler(const tinygltf::Model& model, int texture, bool linear, ImageUse& use) {
  if (use.used) return;
  use.used = true;
  use.linear = linear;
  const int sampler = model.textures[static_cast<size_t>(texture)].sampler;
  if (sampler < 0 || static_cast<size_t>(sampler) >= model.samplers.size()) return;
  const tinygltf::Sampler& s = model.samplers[static_cast<size_t>(sampler)];
  if (s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE) use.wrapMode = engine::TextureWrapMode::Clamp;
  if (s.wrapS == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT) use.wrapMode = engine::TextureWrapMode::Mirror;
  switch (s.minFilter) {
    case TINYGLTF_TEXTURE_FILTER_NEAREST:
      use.mipmaps = false;
      use.filterMode = engine::FilterMode::Point;
      break;
    case TINYGLTF_TEXTURE_FILTER_LINEAR:
      use.mipmaps = false;
      break;
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST:
      use.filterMode = engine::FilterMode::Point;
      break;
    case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR:
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR:
      use.filterMode = engine::FilterMode::Trilinear;
      break;
    default:
      break;
  }
  if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) use.filterMode = engine::FilterMode::Point;
}

namespace {

// KHR_texture_transform of a texture reference, as a "_ST" vector (for a
// material whose transforms could not be baked into the uv).
void TextureTransform(const tinygltf::ExtensionMap& extensions, const std::string& property, const std::string& label,
                      MaterialDescription& d, std::vector<std::string>& warnings) {
  const auto ext = extensions.find("KHR_texture_transform");
  if (ext == extensions.end() || !ext->second.IsObject()) return;
  const UvTransform t = ReadUvTransform(extensions);
  if (t == UvTransform{}) return;
  d.colors[property + "_ST"] = engine::Vec4(t.scale.x, t.scale.y, t.offset.x, t.offset.y);
  // The skin and scene shaders read the base map's (keyword _BASEMAP_ST).
  const bool read = property == "_BaseMap";
  if (read) d.keywords.insert("_BASEMAP_ST");
  if (read && t.rotation == 0.0f) return;
  warnings.push_back(label + ": " + property + "'s texture transform differs from the material's other textures' " +
                     "and cannot be baked into the uv; it is kept as " + property + "_ST" +
                     (read ? ", which the shaders read, but its rotation is left out"
                           : std::string(", which the module's shaders do not read") +
                                 (t.rotation != 0.0f ? " (its rotation is left out)" : "")));
}

}  // namespace

MaterialDescription DescribeMaterial(const tinygltf::Model& model, int index, std::vector<ImageUse>& images,
                                     std::vector<std::string>& warnings, MToonSummary& mtoon) {
  const tinygltf::Material& m = model.materials[static_cast<size_t>(index)];
  MaterialDescription d;
  d.name = m.name.empty() ? "material" + std::to_string(index) : m.name;
  const std::string label = "material " + std::to_string(index) + " '" + d.name + "'";
  images.resize(model.images.size());

  // A transform baked into the meshes' uv is not the material's any more.
  const bool baked = BakedUvTransform(model, index).has_value();
  const auto texture = [&](const std::string& property, int textureIndex, const tinygltf::ExtensionMap& extensions,
                           bool linear) {
    if (textureIndex < 0) return false;
    const int image = TextureImage(model, textureIndex);
    if (image < 0) {
      warnings.push_back(label + ": " + property + " names texture " + std::to_string(textureIndex) +
                         ", which has no image; left out");
      return false;
    }
    d.textures[property] = image;
    RecordSampler(model, textureIndex, linear, images[static_cast<size_t>(image)]);
    if (!baked) TextureTransform(extensions, property, label, d, warnings);
    return true;
  };

  const tinygltf::PbrMetallicRoughness& pbr = m.pbrMetallicRoughness;
  engine::Vec4 base(1.0f);
  if (pbr.baseColorFactor.size() == 4) {
    for (int i = 0; i < 4; ++i) base[i] = Finite(pbr.baseColorFactor[static_cast<size_t>(i)], 1.0f);
  }
  d.colors["_BaseColor"] = base;
  texture("_BaseMap", pbr.baseColorTexture.index, pbr.baseColorTexture.extensions, false);
  d.floats["_Metallic"] = Finite(pbr.metallicFactor, 1.0f);
  d.floats["_Smoothness"] = 1.0f - Finite(pbr.roughnessFactor, 1.0f);
  texture("_MetallicGlossMap", pbr.metallicRoughnessTexture.index, pbr.metallicRoughnessTexture.extensions, true);

  if (texture("_BumpMap", m.normalTexture.index, m.normalTexture.extensions, true)) {
    d.floats["_BumpScale"] = Finite(m.normalTexture.scale, 1.0f);
    d.keywords.insert("_NORMALMAP");
  }
  if (texture("_OcclusionMap", m.occlusionTexture.index, m.occlusionTexture.extensions, true)) {
    d.floats["_OcclusionStrength"] = Finite(m.occlusionTexture.strength, 1.0f);
  }
  engine::Vec4 emission(0.0f, 0.0f, 0.0f, 1.0f);
  if (m.emissiveFactor.size() == 3) {
    for (int i = 0; i < 3; ++i) emission[i] = Finite(m.emissiveFactor[static_cast<size_t>(i)], 0.0f);
  }
  if (emission.x != 0.0f || emission.y != 0.0f || emission.z != 0.0f) {
    d.colors["_EmissionColor"] = emission;
    d.keywords.insert("_EMISSION");
    texture("_EmissionMap", m.emissiveTexture.index, m.emissiveTexture.extensions, false);
  }

  if (m.alphaMode == "MASK") {
    d.keywords.insert("_ALPHATEST_ON");
    d.floats["_Cutoff"] = Finite(m.alphaCutoff, 0.5f);
  } else if (m.alphaMode == "BLEND") {
    d.keywords.insert("_SURFACE_TYPE_TRANSPARENT");
    d.floats["_Surface"] = 1.0f;
  }
  d.floats["_Cull"] = m.doubleSided ? 0.0f : 2.0f;
  DescribeMToon(model, index, d, images, mtoon);
  return d;
}

}  // namespace content::gltf
