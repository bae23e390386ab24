#include "gltf/texture_transform.h"

#include <cmath>
#include <limits>
#include <vector>

namespace content::gltf {
namespace {

// A float of the file's number; `fallback` for one that is not finite or
// does not fit a float.
float Finite(double v, float fallback) {
  return std::isfinite(v) && std::abs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : fallback;
}

}  // namespace

engine::Vec2 UvTransform::Apply(const engine::Vec2& uv) const {
  const engine::Vec2 s = scale * uv;
  const float c = std::cos(rotation);
  const float n = std::sin(rotation);
  return offset + engine::Vec2(c * s.x + n * s.y, -n * s.x + c * s.y);
}

UvTransform ReadUvTransform(const tinygltf::ExtensionMap& extensions) {
  UvTransform t;
  const auto ext = extensions.find("KHR_texture_transform");
  if (ext == extensions.end() || !ext->second.IsObject()) return t;
  const tinygltf::Value& v = ext->second;
  const auto pair = [&](const char* key, engine::Vec2& out) {
    if (!v.Has(key) || !Member(v, key).IsArray() || Member(v, key).ArrayLen() != 2) return;
    const tinygltf::Value& a = Member(v, key);
    if (Element(a, 0).IsNumber()) out.x = Finite(Element(a, 0).GetNumberAsDouble(), out.x);
    if (Element(a, 1).IsNumber()) out.y = Finite(Element(a, 1).GetNumberAsDouble(), out.y);
  };
  pair("offset", t.offset);
  pair("scale", t.scale);
  if (v.Has("rotation") && Member(v, "rotation").IsNumber()) t.rotation = Finite(Member(v, "rotation").GetNumberAsDouble(), 0.0f);
  if (v.Has("texCoord") && Member(v, "texCoord").IsInt()) t.texCoord = Member(v, "texCoord").GetNumberAsInt();
  return t;
}

std::optional<UvTransform> BakedUvTransform(const tinygltf::Model& model, int material) {
  if (material < 0 || static_cast<size_t>(material) >= model.materials.size()) return std::nullopt;
  const tinygltf::Material& m = model.materials[static_cast<size_t>(material)];
  struct Ref {
    int index;
    int texCoord;
    const tinygltf::ExtensionMap* extensions;
  };
  const std::vector<Ref> refs = {
      {m.pbrMetallicRoughness.baseColorTexture.index, m.pbrMetallicRoughness.baseColorTexture.texCoord,
       &m.pbrMetallicRoughness.baseColorTexture.extensions},
      {m.pbrMetallicRoughness.metallicRoughnessTexture.index, m.pbrMetallicRoughness.metallicRoughnessTexture.texCoord,
       &m.pbrMetallicRoughness.metallicRoughnessTexture.extensions},
      {m.normalTexture.index, m.normalTexture.texCoord, &m.normalTexture.extensions},
      {m.occlusionTexture.index, m.occlusionTexture.texCoord, &m.occlusionTexture.extensions},
      {m.emissiveTexture.index, m.emissiveTexture.texCoord, &m.emissiveTexture.extensions},
  };
  std::optional<UvTransform> shared;
  for (const Ref& r : refs) {
    if (r.index < 0) continue;
    const UvTransform t = ReadUvTransform(*r.extensions);
    const int set = t.texCoord >= 0 ? t.texCoord : r.texCoord;
    if (set != 0 || (shared && !(*shared == t))) return std::nullopt;
    shared = t;
  }
  if (!shared || *shared == UvTransform{}) return std::nullopt;
  return shared;
}

}  // namespace content::gltf
