#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "bundle_test_support.h"
#include "engine/assets/shader.h"

namespace engine {
namespace {

using test::SampleAssets;

void ExpectSameDescription(const ComponentDescription& a, const ComponentDescription& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.enabled, b.enabled);
  EXPECT_EQ(a.numbers, b.numbers);
  EXPECT_EQ(a.strings, b.strings);
  EXPECT_EQ(a.vectors, b.vectors);
  EXPECT_EQ(a.floatLists, b.floatLists);
  EXPECT_EQ(a.nodes, b.nodes);
  ASSERT_EQ(a.assets.size(), b.assets.size());
  for (const auto& [key, refs] : a.assets) {
    const auto* other = b.Assets(key);
    ASSERT_NE(other, nullptr) << key;
    ASSERT_EQ(other->size(), refs.size());
    for (size_t i = 0; i < refs.size(); ++i) {
      EXPECT_EQ((*other)[i].type, refs[i].type);
      EXPECT_EQ((*other)[i].name, refs[i].name);
    }
  }
}

void ExpectSameNode(const TemplateNode& a, const TemplateNode& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.active, b.active);
  EXPECT_EQ(a.localPosition, b.localPosition);
  EXPECT_EQ(a.localRotation, b.localRotation);
  EXPECT_EQ(a.localScale, b.localScale);
  ASSERT_EQ(a.components.size(), b.components.size());
  for (size_t i = 0; i < a.components.size(); ++i) ExpectSameDescription(a.components[i], b.components[i]);
  ASSERT_EQ(a.children.size(), b.children.size());
  for (size_t i = 0; i < a.children.size(); ++i) ExpectSameNode(a.children[i], b.children[i]);
}

// Loads every sample asset back from `bundle` and compares it with the original.
void ExpectSampleAssetsIn(AssetBundle& bundle, const SampleAssets& s) {
  auto shader = bundle.LoadAsset<Shader>("Skin_SSS");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->maximumLOD, 300);
  EXPECT_EQ(shader->vertexSource, s.shader->vertexSource);
  EXPECT_EQ(shader->fragmentSource, s.shader->fragmentSource);

  auto texture = bundle.LoadAsset<Texture2D>("face_tex");
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(texture->SameData(*s.texture));

  auto material = bundle.LoadAsset<Material>("face_sss_m");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shader(), shader);  // resolved to the bundle's own shader
  EXPECT_EQ(material->Floats(), s.material->Floats());
  EXPECT_EQ(material->Colors(), s.material->Colors());
  EXPECT_EQ(material->Keywords(), s.material->Keywords());
  EXPECT_EQ(material->GetTexture("_BaseMap"), texture);
  EXPECT_TRUE(material->HasTexture("_DetailBumpMap"));
  EXPECT_EQ(material->GetTexture("_DetailBumpMap"), nullptr);

  auto mesh = bundle.LoadAsset<Mesh>("head");
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(mesh->SameData(*s.mesh, kBlendShapeDeltaError));
  EXPECT_EQ(mesh->GetBlendShapeIndex("眨眼"), 1);

  auto clip = bundle.LoadAsset<AnimationClip>("ani_idle_male");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->curves, s.clip->curves);
  EXPECT_EQ(clip->length, 2.0f);
  EXPECT_FALSE(clip->loop);

  auto controller = bundle.LoadAsset<AnimatorController>("PlayerAnimator");
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->states.size(), 2u);
  EXPECT_EQ(controller->states[0].clip, clip);
  EXPECT_EQ(controller->states[1].clip, nullptr);
  EXPECT_EQ(controller->states[1].speed, 0.5f);
  EXPECT_EQ(controller->defaultState, "idle");

  auto over = bundle.LoadAsset<AnimatorOverrideController>("PlayerOverrideAnimator");
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->runtimeAnimatorController(), controller);
  EXPECT_EQ(over->GetClip("ani_base"), clip);

  auto text = bundle.LoadAsset<TextAsset>("config");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->bytes(), s.text->bytes());

  auto prefab = bundle.LoadAsset<Template>("player_name");
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(prefab->Type(), AssetType::Template);
  ASSERT_EQ(prefab->roots.size(), 1u);
  ExpectSameNode(prefab->roots[0], s.prefab->roots[0]);
  EXPECT_EQ(prefab->roots[0].components[0].FirstAsset<Mesh>("mesh"), mesh);
  EXPECT_EQ(prefab->roots[0].components[1].FirstAsset<AnimatorOverrideController>("controller"), over);

  auto scene = AssetCast<Template>(bundle.LoadAsset("chatroom_f_01_4", AssetType::SceneTemplate));
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->roots.size(), 2u);
  ExpectSameNode(scene->roots[0], s.scene->roots[0]);

  auto manifest = bundle.LoadAsset<Manifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->Bundles(), s.manifest->Bundles());
}

class BundleRoundTripTest : public test::EngineTest {};

TEST_F(BundleRoundTripTest, EveryAssetTypeSurvivesFromFileAndFromMemory) {
  const SampleAssets s = test::MakeSampleAssets();
  for (auto compression : {bundle::Compression::None, bundle::Compression::Zstd}) {
    SCOPED_TRACE(compression == bundle::Compression::None ? "uncompressed" : "zstd");
    const std::vector<uint8_t> bytes = test::WriteBundle("avatar", s.All(), compression);
    test::TempDir dir;
    const std::string path = dir.Write("avatar", bytes);
    {
      auto bundle = AssetBundle::LoadFromFile(path, bundle::kPreambleSize);
      ASSERT_NE(bundle, nullptr);
      EXPECT_EQ(bundle->BundleName(), "avatar");
      EXPECT_EQ(bundle->Entries().size(), s.All().size());
      EXPECT_EQ(bundle->Verify().Error(), "");
      ExpectSampleAssetsIn(*bundle, s);
      bundle->Unload(true);
    }
    {
      auto bundle = AssetBundle::LoadFromMemory(bytes);  // the whole file: preamble skipped
      ASSERT_NE(bundle, nullptr);
      ExpectSampleAssetsIn(*bundle, s);
      bundle->Unload(true);
    }
    {
      auto bundle = AssetBundle::LoadFromMemory(std::vector<uint8_t>(bytes.begin() + 421, bytes.end()));
      ASSERT_NE(bundle, nullptr);
      EXPECT_NE(bundle->LoadAsset<Mesh>("head"), nullptr);
      bundle->Unload(true);
    }
  }
}

TEST_F(BundleRoundTripTest, WritingIsDeterministicWhateverTheOrder) {
  const SampleAssets s = test::MakeSampleAssets();
  std::vector<const Asset*> reversed = s.All();
  std::reverse(reversed.begin(), reversed.end());
  for (auto compression : {bundle::Compression::None, bundle::Compression::Zstd}) {
    const auto a = test::WriteBundle("avatar", s.All(), compression);
    const auto b = test::WriteBundle("avatar", reversed, compression);
    EXPECT_EQ(a, b);
    // Fresh objects with the same data give the same bytes too.
    const SampleAssets again = test::MakeSampleAssets();
    EXPECT_EQ(test::WriteBundle("avatar", again.All(), compression), a);
  }
  const auto bytes = test::WriteBundle("avatar", s.All());
  ASSERT_GE(bytes.size(), 421u);
  EXPECT_EQ(std::memcmp(bytes.data(), bundle::kPreambleMagic, 8), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 421, bundle::kMagic, 8), 0);
}

TEST_F(BundleRoundTripTest, NamesTypesAndRepeatedLoads) {
  const SampleAssets s = test::MakeSampleAssets();
  auto bundle = AssetBundle::LoadFromMemory(test::WriteBundle("avatar", s.All()));
  ASSERT_NE(bundle, nullptr);
  const auto names = bundle->GetAllAssetNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.size(), s.All().size());
  EXPECT_TRUE(bundle->Contains("head", AssetType::Mesh));
  EXPECT_FALSE(bundle->Contains("head", AssetType::Material));
  EXPECT_EQ(bundle->LoadAsset<Mesh>("head"), bundle->LoadAsset<Mesh>("head"));  // loaded once, shared

  auto all = bundle->LoadAllAssets(AssetType::Template);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->Name(), "player_name");

  test::LogCapture log;
  EXPECT_EQ(bundle->LoadAsset("head", AssetType::Material), nullptr);
  EXPECT_TRUE(log.Contains("E AssetBundle 'avatar': load 'head' (material): no such asset in the bundle"));
  bundle->Unload(true);
}

TEST_F(BundleRoundTripTest, WriterRefusesWhatTheReaderWouldRefuse) {
  bundle::BundleWriter writer("x");
  Mesh broken("broken");
  broken.vertices = {{0, 0, 0}};
  broken.indices = {0, 0, 3};
  const Status brokenAdded = writer.Add(broken, bundle::Compression::None);
  EXPECT_FALSE(brokenAdded);
  EXPECT_EQ(brokenAdded.Error(), "mesh 'broken': index 3 past 1 vertices");
  Shader unnamed("");
  const Status unnamedAdded = writer.Add(unnamed, bundle::Compression::None);
  EXPECT_FALSE(unnamedAdded);
  EXPECT_NE(unnamedAdded.Error().find("entry name of 0 bytes"), std::string::npos);
  Shader once("once");
  EXPECT_TRUE(writer.Add(once, bundle::Compression::None));
  const Status twice = writer.Add(once, bundle::Compression::Zstd);
  EXPECT_FALSE(twice);
  EXPECT_EQ(twice.Error(), "entry 'once' (shader) added twice");
  Material m(nullptr, "m");
  m.SetTexture("_BaseMap", std::make_shared<Texture2D>(""));
  const Status unnamedTexture = writer.Add(m, bundle::Compression::None);
  EXPECT_FALSE(unnamedTexture);
  EXPECT_NE(unnamedTexture.Error().find("has no name to refer to it by"), std::string::npos);
  EXPECT_EQ(writer.EntryCount(), 1u);
}

class BundleReferencesTest : public test::EngineTest {};

TEST_F(BundleReferencesTest, ReferencesResolveThroughOtherOpenBundles) {
  const SampleAssets s = test::MakeSampleAssets();
  auto shaders = AssetBundle::LoadFromMemory(test::WriteBundle("skin_sss", {s.shader.get()}));
  auto materials =
      AssetBundle::LoadFromMemory(test::WriteBundle("avatarmaterial", {s.material.get(), s.texture.get()}));
  ASSERT_NE(shaders, nullptr);
  ASSERT_NE(materials, nullptr);
  auto material = materials->LoadAsset<Material>("face_sss_m");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shader(), shaders->LoadAsset<Shader>("Skin_SSS"));
  shaders->Unload(true);
  materials->Unload(true);
}

TEST_F(BundleReferencesTest, AMissingDependencyIsReportedAndNamed) {
  const SampleAssets s = test::MakeSampleAssets();
  auto materials =
      AssetBundle::LoadFromMemory(test::WriteBundle("avatarmaterial", {s.material.get(), s.texture.get()}));
  test::LogCapture log;
  auto material = materials->LoadAsset<Material>("face_sss_m");
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(log.Contains("W AssetBundle 'avatarmaterial': 'face_sss_m' refers to 'Skin_SSS' (shader), which no "
                           "open bundle holds"));
  ASSERT_NE(material->shader(), nullptr);
  EXPECT_EQ(material->shader()->Name(), "Skin_SSS");
  EXPECT_FALSE(material->shader()->HasSource());
  materials->Unload(true);
}

TEST_F(BundleReferencesTest, UnloadWithOrWithoutDestroyingLoadedAssets) {
  const SampleAssets s = test::MakeSampleAssets();
  const auto bytes = test::WriteBundle("avatar", s.All());
  auto bundle = AssetBundle::LoadFromMemory(bytes);
  auto mesh = bundle->LoadAsset<Mesh>("head");
  Handle<Mesh> handle(mesh.get());
  bundle->Unload(false);
  EXPECT_TRUE(handle);  // kept
  EXPECT_TRUE(bundle->IsUnloaded());
  EXPECT_EQ(std::count(AssetBundle::GetAllLoadedAssetBundles().begin(), AssetBundle::GetAllLoadedAssetBundles().end(),
                       bundle.get()),
            0);
  test::LogCapture log;
  EXPECT_EQ(bundle->LoadAsset<Mesh>("head"), nullptr);
  EXPECT_TRUE(log.Contains("the bundle is unloaded"));

  auto again = AssetBundle::LoadFromMemory(bytes);
  auto mesh2 = again->LoadAsset<Mesh>("head");
  auto material = again->LoadAsset<Material>("face_sss_m");
  Handle<Mesh> h2(mesh2.get());
  Handle<Texture2D> tex(material->GetTexture("_BaseMap").get());
  again->Unload(true);
  EXPECT_FALSE(h2);   // destroyed
  EXPECT_FALSE(tex);  // loaded with the material, destroyed with it
  EXPECT_TRUE(handle);
}

TEST_F(BundleReferencesTest, ManifestListsBundlesAndAllDependencies) {
  Manifest m;
  m.SetBundle("scene.ab", {"avatarmaterial.ab", "shared.ab"});
  m.SetBundle("avatarmaterial.ab", {"skin_sss.ab"});
  m.SetBundle("skin_sss.ab", {"shared.ab"});
  m.SetBundle("shared.ab", {});
  EXPECT_EQ(m.Validate().Error(), "");
  EXPECT_EQ(m.GetAllDependencies("scene.ab"),
            (std::vector<std::string>{"avatarmaterial.ab", "skin_sss.ab", "shared.ab"}));
  EXPECT_EQ(m.GetDirectDependencies("nothing.ab"), std::vector<std::string>{});
  m.SetBundle("shared.ab", {"scene.ab"});  // a cycle is followed no further
  EXPECT_EQ(m.GetAllDependencies("skin_sss.ab"), (std::vector<std::string>{"shared.ab", "scene.ab", "avatarmaterial.ab"}));
  m.SetBundle("lost.ab", {"missing.ab"});
  EXPECT_NE(m.Validate().Error().find("'missing.ab', which is not listed"), std::string::npos);

  Manifest good;
  good.SetBundle("avatarmaterial.ab", {"skin_sss.ab"});
  good.SetBundle("skin_sss.ab", {});
  bundle::BundleWriter writer("Android");
  ASSERT_TRUE(writer.Add(good));
  auto android = AssetBundle::LoadFromMemory(writer.Finish());
  auto loaded = android->LoadAsset<Manifest>(Manifest::kAssetName);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetAllAssetBundles(), (std::vector<std::string>{"avatarmaterial.ab", "skin_sss.ab"}));
  EXPECT_EQ(loaded->GetDirectDependencies("avatarmaterial.ab"), std::vector<std::string>{"skin_sss.ab"});
  android->Unload(true);
}

}  // namespace
}  // namespace engine
