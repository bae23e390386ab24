#include "engine/assets/material.h"

#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/game_object.h"

namespace engine {
namespace {

TEST(MaterialTest, PropertiesDefaultsAndKeywords) {
  auto shader = std::make_shared<Shader>("Skin_SSS");
  Material m(shader, "face_sss_m");
  EXPECT_EQ(m.GetFloat("_BumpScale"), 0.0f);
  EXPECT_EQ(m.GetColor("_BaseColor"), Vec4(1.0f));
  m.SetFloat("_BumpScale", 0.5f);
  m.SetColor("_BaseColor", {0.1f, 0.2f, 0.3f, 1});
  m.SetMainTexture(nullptr);  // set to "none"
  EXPECT_TRUE(m.HasTexture(Material::kMainTexture));
  EXPECT_TRUE(m.HasProperty("_BumpScale"));
  EXPECT_FALSE(m.HasProperty("_Other"));
  m.EnableKeyword("_NORMALMAP");
  m.SetKeyword("_BACKSCATTER", true);
  m.DisableKeyword("_BACKSCATTER");
  EXPECT_TRUE(m.IsKeywordEnabled("_NORMALMAP"));
  EXPECT_FALSE(m.IsKeywordEnabled("_BACKSCATTER"));
}

TEST(MaterialTest, CopyPropertiesReplacesEverythingButShaderAndName) {
  auto tex = std::make_shared<Texture2D>("skin");
  Material from(std::make_shared<Shader>("A"), "from");
  from.SetFloat("_Roughness", 0.7f);
  from.SetTexture("_BaseMap", tex);
  from.EnableKeyword("_NORMALMAP");
  Material to(std::make_shared<Shader>("B"), "body_sss_m");
  to.SetFloat("_Stale", 1);
  to.EnableKeyword("_RECEIVE_SHADOWS_OFF");  // off on the source: copied as off
  to.CopyPropertiesFromMaterial(from);
  EXPECT_EQ(to.shader()->Name(), "B");
  EXPECT_EQ(to.Name(), "body_sss_m");
  EXPECT_FALSE(to.HasFloat("_Stale"));
  EXPECT_FLOAT_EQ(to.GetFloat("_Roughness"), 0.7f);
  EXPECT_EQ(to.GetTexture("_BaseMap"), tex);  // textures stay shared
  EXPECT_TRUE(to.IsKeywordEnabled("_NORMALMAP"));
  EXPECT_FALSE(to.IsKeywordEnabled("_RECEIVE_SHADOWS_OFF"));
}

class RendererMaterialsTest : public test::EngineTest {};

TEST_F(RendererMaterialsTest, MaterialsAreCopiedOncePerRenderer) {
  auto shared = std::make_shared<Material>(nullptr, "cloth");
  auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
  auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
  a->sharedMaterials = {shared};
  b->sharedMaterials = {shared};
  auto own = a->material();
  ASSERT_NE(own, shared);
  EXPECT_EQ(own->Name(), "cloth");
  EXPECT_EQ(a->material(), own);        // not copied again
  EXPECT_EQ(a->sharedMaterial(), own);  // the copy is now this renderer's shared one
  own->SetFloat("_X", 1);
  EXPECT_FALSE(shared->HasFloat("_X"));
  EXPECT_EQ(b->sharedMaterial(), shared);
  a->sharedMaterials = {shared};  // a new assignment is copied again on use
  EXPECT_NE(a->material(), shared);
}

}  // namespace
}  // namespace engine
