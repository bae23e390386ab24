// Payloads of materials, shaders, textures (see docs/BUNDLE_FORMAT.md).
#include <cmath>

#include "codec_parts.h"

namespace engine::bundle {
namespace {

constexpr uint32_t kMaxTextureSide = 16384;

void EncodeVec4(ByteWriter& w, const Vec4& v) {
  for (int i = 0; i < 4; ++i) w.F32(v[i]);
}

Vec4 DecodeVec4(ByteReader& r) {
  Vec4 v;
  for (int i = 0; i < 4; ++i) v[i] = r.F32();
  return v;
}

}  // namespace

Status EncodeMaterial(const Material& m, ByteWriter& w) {
  w.String(m.shader() ? m.shader()->Name() : std::string());
  w.U32(static_cast<uint32_t>(m.Floats().size()));
  for (const auto& [k, v] : m.Floats()) {
    w.String(k);
    w.F32(v);
  }
  w.U32(static_cast<uint32_t>(m.Colors().size()));
  for (const auto& [k, v] : m.Colors()) {
    w.String(k);
    EncodeVec4(w, v);
  }
  w.U32(static_cast<uint32_t>(m.Textures().size()));
  for (const auto& [k, t] : m.Textures()) {
    if (t && t->Name().empty()) return Failure{"texture of '" + k + "' has no name to refer to it by"};
    w.String(k);
    w.String(t ? t->Name() : std::string());
  }
  w.U32(static_cast<uint32_t>(m.Keywords().size()));
  for (const std::string& k : m.Keywords()) w.String(k);
  return {};
}

std::shared_ptr<Asset> DecodeMaterial(std::string name, ByteReader& r, ReferenceResolver& resolver) {
  auto m = std::make_shared<Material>(nullptr, std::move(name));
  const std::string shaderName = r.String(kMaxKeyBytes);
  if (!shaderName.empty()) {
    auto shader = ResolveAs<Shader>(resolver, r, shaderName, m->Name());
    // A shader that is not there: the material keeps its name for the renderer's fallback.
    m->SetShader(shader ? shader : std::make_shared<Shader>(shaderName));
  }
  auto key = [&]() -> std::string {
    std::string k = r.String(kMaxKeyBytes);
    if (r.ok() && k.empty()) r.Fail("property without a name");
    return k;
  };
  const uint32_t floats = r.Count(8, "floats");
  for (uint32_t i = 0; i < floats && r.ok(); ++i) {
    std::string k = key();
    m->SetFloat(k, r.F32());
  }
  const uint32_t colors = r.Count(20, "colours");
  for (uint32_t i = 0; i < colors && r.ok(); ++i) {
    std::string k = key();
    m->SetColor(k, DecodeVec4(r));
  }
  const uint32_t textures = r.Count(8, "textures");
  for (uint32_t i = 0; i < textures && r.ok(); ++i) {
    std::string k = key();
    const std::string textureName = r.String(kMaxKeyBytes);
    m->SetTexture(k, ResolveAs<Texture2D>(resolver, r, textureName, m->Name()));
  }
  const uint32_t keywords = r.Count(4, "keywords");
  for (uint32_t i = 0; i < keywords && r.ok(); ++i) m->EnableKeyword(key());
  if (!r.ok()) return nullptr;
  if (m->Floats().size() != floats || m->Colors().size() != colors || m->Textures().size() != textures ||
      m->Keywords().size() != keywords) {
    r.Fail("a property or keyword is listed twice");
    return nullptr;
  }
  return m;
}

void EncodeShader(const Shader& s, ByteWriter& w) {
  w.I32(s.maximumLOD);
  w.String(s.vertexSource);
  w.String(s.fragmentSource);
}

std::shared_ptr<Asset> DecodeShader(std::string name, ByteReader& r) {
  auto s = std::make_shared<Shader>(std::move(name));
  s->maximumLOD = r.I32();
  s->vertexSource = r.String();
  s->fragmentSource = r.String();
  return r.ok() ? s : nullptr;
}

void EncodeTexture(const Texture2D& t, ByteWriter& w) {
  w.U32(static_cast<uint32_t>(t.width()));
  w.U32(static_cast<uint32_t>(t.height()));
  w.U8(static_cast<uint8_t>(t.wrapMode));
  w.U8(static_cast<uint8_t>(t.filterMode));
  w.U8(t.mipmaps ? 1 : 0);
  w.U8(t.linear ? 1 : 0);
  w.Array(t.pixels());
}

std::shared_ptr<Asset> DecodeTexture(std::string name, ByteReader& r) {
  auto t = std::make_shared<Texture2D>(std::move(name));
  const uint32_t width = r.U32();
  const uint32_t height = r.U32();
  const uint8_t wrap = r.U8();
  const uint8_t filter = r.U8();
  const uint8_t mipmaps = r.U8();
  const uint8_t linear = r.U8();
  if (!r.ok()) return nullptr;
  if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide) {
    r.Fail("texture size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
    return nullptr;
  }
  if (wrap > 2 || filter > 2 || mipmaps > 1 || linear > 1) {
    r.Fail("texture settings out of range");
    return nullptr;
  }
  const uint64_t bytes = uint64_t{width} * height * 4;
  if (bytes != r.remaining()) {
    r.Fail("texture pixels: " + std::to_string(r.remaining()) + " bytes for " + std::to_string(width) + " x " +
           std::to_string(height));
    return nullptr;
  }
  std::vector<uint8_t> pixels;
  r.Array(pixels, static_cast<size_t>(bytes));
  t->SetPixels(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
  t->wrapMode = static_cast<TextureWrapMode>(wrap);
  t->filterMode = static_cast<FilterMode>(filter);
  t->mipmaps = mipmaps != 0;
  t->linear = linear != 0;
  return t;
}

}  // namespace engine::bundle
