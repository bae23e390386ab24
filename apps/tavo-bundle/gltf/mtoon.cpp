#include "gltf/mtoon.h"

#include <cmath>
#include <limits>

namespace content::gltf {
namespace {

float Number(const tinygltf::Value& v, float fallback) {
  if (!v.IsNumber()) return fallback;
  const double d = v.GetNumberAsDouble();
  return std::isfinite(d) && std::abs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d) : fallback;
}

// An [r, g, b(, a)] array; `fallback` for anything else.
engine::Vec4 Color(const tinygltf::Value& v, const engine::Vec4& fallback) {
  if (!v.IsArray() || v.ArrayLen() < 3) return fallback;
  engine::Vec4 c = fallback;
  for (int i = 0; i < 3; ++i) c[i] = Number(Element(v, i), fallback[i]);
  return c;
}

float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

engine::Vec4 Linear(const engine::Vec4& srgb) {
  return {SrgbToLinear(srgb.x), SrgbToLinear(srgb.y), SrgbToLinear(srgb.z), srgb.w};
}

void ShadeTexture(const tinygltf::Model& model, int texture, MaterialDescription& d, std::vector<ImageUse>& images) {
  const int image = TextureImage(model, texture);
  if (image < 0) return;
  d.textures["_ShadeMap"] = image;
  RecordSampler(model, texture, false, images[static_cast<size_t>(image)]);
}

// The VRM 0.x entry for material `index`: the one of its name, else the one
// at its index.
const tinygltf::Value* Vrm0Entry(const tinygltf::Model& model, int index) {
  const auto v0 = model.extensions.find("VRM");
  if (v0 == model.extensions.end()) return nullptr;
  const tinygltf::Value& list = Member(v0->second, "materialProperties");
  if (!list.IsArray()) return nullptr;
  const std::string& name = model.materials[static_cast<size_t>(index)].name;
  for (size_t i = 0; i < list.ArrayLen(); ++i) {
    const tinygltf::Value& e = Element(list, i);
    if (Member(e, "name").IsString() && Member(e, "name").Get<std::string>() == name) return &e;
  }
  return static_cast<size_t>(index) < list.ArrayLen() ? &Element(list, index) : nullptr;
}

void FromVrm0(const tinygltf::Model& model, const tinygltf::Value& e, MaterialDescription& d,
              std::vector<ImageUse>& images, MToonSummary& summary) {
  const tinygltf::Value& f = Member(e, "floatProperties");
  const tinygltf::Value& c = Member(e, "vectorProperties");
  // 0.x lights from shift to lerp(1, shift, toony) on n.l; 1.0 from
  // -1 + toony to 1 - toony on n.l + shift.
  const float shift = Number(Member(f, "_ShadeShift"), 0.0f);
  const float toony = Number(Member(f, "_ShadeToony"), 0.9f);
  const float toony1 = 1.0f - (1.0f - toony) * (1.0f - shift) * 0.5f;
  d.floats["_ShadingToony"] = toony1;
  d.floats["_ShadingShift"] = -1.0f + toony1 - shift;
  d.colors["_ShadeColor"] = Linear(Color(Member(c, "_ShadeColor"), {0.97f, 0.81f, 0.86f, 1.0f}));
  d.colors["_RimColor"] = Linear(Color(Member(c, "_RimColor"), {0.0f, 0.0f, 0.0f, 1.0f}));
  d.floats["_RimFresnelPower"] = Number(Member(f, "_RimFresnelPower"), 1.0f);
  d.floats["_RimLift"] = Number(Member(f, "_RimLift"), 0.0f);
  d.floats["_RimLightingMix"] = Number(Member(f, "_RimLightingMix"), 0.0f);
  const tinygltf::Value& shadeTexture = Member(Member(e, "textureProperties"), "_ShadeTexture");
  if (shadeTexture.IsInt()) ShadeTexture(model, shadeTexture.GetNumberAsInt(), d, images);
  if (Number(Member(f, "_OutlineWidthMode"), 0.0f) != 0.0f && Number(Member(f, "_OutlineWidth"), 0.0f) > 0.0f) {
    ++summary.outlined;
  }
}

void FromVrm1(const tinygltf::Model& model, const tinygltf::Value& e, MaterialDescription& d,
              std::vector<ImageUse>& images, MToonSummary& summary) {
  d.floats["_ShadingToony"] = Number(Member(e, "shadingToonyFactor"), 0.9f);
  d.floats["_ShadingShift"] = Number(Member(e, "shadingShiftFactor"), 0.0f);
  d.colors["_ShadeColor"] = Color(Member(e, "shadeColorFactor"), {0.0f, 0.0f, 0.0f, 1.0f});
  d.colors["_RimColor"] = Color(Member(e, "parametricRimColorFactor"), {0.0f, 0.0f, 0.0f, 1.0f});
  d.floats["_RimFresnelPower"] = Number(Member(e, "parametricRimFresnelPowerFactor"), 5.0f);
  d.floats["_RimLift"] = Number(Member(e, "parametricRimLiftFactor"), 0.0f);
  d.floats["_RimLightingMix"] = Number(Member(e, "rimLightingMixFactor"), 1.0f);
  const tinygltf::Value& shadeTexture = Member(Member(e, "shadeMultiplyTexture"), "index");
  if (shadeTexture.IsInt()) ShadeTexture(model, shadeTexture.GetNumberAsInt(), d, images);
  const tinygltf::Value& mode = Member(e, "outlineWidthMode");
  if (mode.IsString() && mode.Get<std::string>() != "none" && Number(Member(e, "outlineWidthFactor"), 0.0f) > 0.0f) {
    ++summary.outlined;
  }
}

}  // namespace

void DescribeMToon(const tinygltf::Model& model, int index, MaterialDescription& d, std::vector<ImageUse>& images,
                   MToonSummary& summary) {
  const tinygltf::Material& m = model.materials[static_cast<size_t>(index)];
  if (const auto v1 = m.extensions.find("VRMC_materials_mtoon"); v1 != m.extensions.end() && v1->second.IsObject()) {
    FromVrm1(model, v1->second, d, images, summary);
  } else if (const tinygltf::Value* v0 = Vrm0Entry(model, index); v0 != nullptr) {
    const tinygltf::Value& shader = v0->Get("shader");
    const std::string name = shader.IsString() ? shader.Get<std::string>() : "";
    if (name != "VRM/MToon") {
      // VRM_USE_GLTFSHADER: the glTF material is the material.
      if (name != "VRM_USE_GLTFSHADER") summary.otherShaders.push_back(d.name + " (" + name + ")");
      return;
    }
    FromVrm0(model, *v0, d, images, summary);
  } else {
    return;
  }
  d.keywords.insert("_MTOON");
  ++summary.materials;
}

std::string MToonWarning(const MToonSummary& summary) {
  if (summary.materials == 0 && summary.otherShaders.empty()) return "";
  std::string line = "MToon materials drawn toon-shaded: " + std::to_string(summary.materials) +
                     " (shade colour and texture, shading shift and toony, rim colour, fresnel power, lift and "
                     "lighting mix); left out: outlines (on " +
                     std::to_string(summary.outlined) +
                     " of them), matcap, rim texture, UV animation and the lighting balance";
  if (!summary.otherShaders.empty()) {
    line += "; VRM shaders not read, drawn as their glTF material:";
    for (const std::string& s : summary.otherShaders) line += " " + s;
  }
  return line;
}

}  // namespace content::gltf
