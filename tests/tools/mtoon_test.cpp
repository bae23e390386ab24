// VRM toon materials (MToon) as the skin shader's toon branch.
#include <gtest/gtest.h>

#include <cmath>

#include "gltf/gltf_importer.h"
#include "gltf/mtoon.h"
#include "gltf_json.h"

// A namespace of its own: the test files are compiled together.
namespace content::mtoon_test {
namespace {

// Where the skin shader's toon branch lights a surface, 0 (shade) .. 1 (lit),
// for n.l = `ndl` (content/shaders/Skin_SSS.frag).
float ToonLit(const gltf::MaterialDescription& d, float ndl) {
  const float toony = d.floats.at("_ShadingToony");
  const float shift = d.floats.at("_ShadingShift");
  return std::clamp((ndl + shift + 1.0f - toony) / std::max(2.0f - 2.0f * toony, 1e-4f), 0.0f, 1.0f);
}

TEST(MToon, AVrm0MaterialKeepsItsShadeStepShadeColourAndRim) {
  auto readImp = gltf::GltfImport::ReadFile(tools_test::ExternalPath("vrm/Godette/Godette_vrm_v4.vrm"));
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  // "Face": shade shift -0.45 and toony 0.8 light it from n.l = -0.45 to
  // lerp(1, -0.45, 0.8) = -0.16; its shade colour (0.827, 0.736, 0.85) is
  // sRGB; its shade texture is its base texture.
  const gltf::MaterialDescription& face = imp->Material(imp->FindMaterial("Face"));
  ASSERT_TRUE(face.keywords.contains("_MTOON"));
  EXPECT_NEAR(ToonLit(face, -0.45f), 0.0f, 1e-4f);
  EXPECT_NEAR(ToonLit(face, -0.16f), 1.0f, 1e-4f);
  EXPECT_NEAR(ToonLit(face, -0.305f), 0.5f, 1e-3f);
  EXPECT_NEAR(face.colors.at("_ShadeColor").x, std::pow((0.827f + 0.055f) / 1.055f, 2.4f), 1e-4f);
  EXPECT_EQ(face.textures.at("_ShadeMap"), face.textures.at("_BaseMap"));
  EXPECT_FLOAT_EQ(face.floats.at("_RimFresnelPower"), 2.1f);
  EXPECT_FLOAT_EQ(face.floats.at("_RimLightingMix"), 1.0f);
  // "Body" has a rim colour.
  const gltf::MaterialDescription& body = imp->Material(imp->FindMaterial("Body"));
  EXPECT_GT(body.colors.at("_RimColor").z, 0.0f);
  // Materials without MToon keep the plain skin shading.
  EXPECT_FALSE(imp->Material(imp->FindMaterial("Backpack")).keywords.contains("_MTOON"));

  int said = 0;
  for (const std::string& w : imp->warnings()) {
    said += w.find("MToon materials drawn toon-shaded: 2 (") != std::string::npos &&
            w.find("outlines (on 2 of them)") != std::string::npos;
  }
  EXPECT_EQ(said, 1);
}

TEST(MToon, Vrm1SettingsAreTakenAsTheyAreWithTheExtensionsDefaults) {
  // A VRM 1.0 material with a shade colour, a shift and no toony (default 0.9).
  const char* doc = R"({"asset": {"version": "2.0"}, "extensionsUsed": ["VRMC_materials_mtoon"],
    "materials": [{"name": "toon", "extensions": {"VRMC_materials_mtoon": {"specVersion": "1.0",
      "shadeColorFactor": [0.2, 0.3, 0.4], "shadingShiftFactor": -0.1, "outlineWidthMode": "worldCoordinates",
      "outlineWidthFactor": 0.01}}}, {"name": "plain"}]})";
  const std::string text(doc);
  auto readImp = gltf::GltfImport::ReadBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  const gltf::MaterialDescription& toon = imp->Material(0);
  ASSERT_TRUE(toon.keywords.contains("_MTOON"));
  EXPECT_FLOAT_EQ(toon.floats.at("_ShadingToony"), 0.9f);
  EXPECT_FLOAT_EQ(toon.floats.at("_ShadingShift"), -0.1f);
  EXPECT_FLOAT_EQ(toon.colors.at("_ShadeColor").y, 0.3f);
  EXPECT_FLOAT_EQ(toon.floats.at("_RimFresnelPower"), 5.0f);
  EXPECT_FALSE(toon.textures.contains("_ShadeMap"));
  EXPECT_FALSE(imp->Material(1).keywords.contains("_MTOON"));
  bool said = false;
  for (const std::string& w : imp->warnings()) {
    said = said || w.find("MToon materials drawn toon-shaded: 1 (") != std::string::npos;
    EXPECT_EQ(w.find("extensions left out"), std::string::npos) << w;
  }
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace content::mtoon_test
