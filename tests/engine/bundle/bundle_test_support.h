// Shared pieces of the bundle tests: one asset of every type, temporary
// folders, and raw access to a bundle file's header and first entry so that
// tests can build damaged files field by field.
#pragma once

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/animation_clip.h"
#include "engine/assets/animator_controller.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest.h"

namespace engine::test {

// One asset of every type, referring to each other as content does.
struct SampleAssets {
  std::shared_ptr<Shader> shader;
  std::shared_ptr<Texture2D> texture;
  std::shared_ptr<Material> material;
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<AnimationClip> clip;
  std::shared_ptr<AnimatorController> controller;
  std::shared_ptr<AnimatorOverrideController> overrideController;
  std::shared_ptr<TextAsset> text;
  std::shared_ptr<Template> prefab;
  std::shared_ptr<Template> scene;
  std::shared_ptr<Manifest> manifest;

  std::vector<const Asset*> All() const {
    return {shader.get(), texture.get(), material.get(), mesh.get(), clip.get(), controller.get(),
            overrideController.get(), text.get(), prefab.get(), scene.get(), manifest.get()};
  }
};

inline SampleAssets MakeSampleAssets() {
  SampleAssets s;
  s.shader = std::make_shared<Shader>("Skin_SSS");
  s.shader->maximumLOD = 300;
  s.shader->vertexSource = "in vec3 a_position;\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n";
  s.shader->fragmentSource = "out vec4 o_color;\nvoid main() { o_color = vec4(1.0); }\n";

  s.texture = std::make_shared<Texture2D>("face_tex");
  std::vector<uint8_t> px(3 * 2 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 11);
  s.texture->SetPixels(3, 2, px);
  s.texture->wrapMode = TextureWrapMode::Clamp;
  s.texture->linear = true;

  s.material = std::make_shared<Material>(s.shader, "face_sss_m");
  s.material->SetFloat("_BumpScale", 0.75f);
  s.material->SetColor("_BaseColor", {0.9f, 0.8f, 0.7f, 1.0f});
  s.material->SetTexture("_BaseMap", s.texture);
  s.material->SetTexture("_DetailBumpMap", nullptr);
  s.material->EnableKeyword("_NORMALMAP");

  s.mesh = std::make_shared<Mesh>("head");
  s.mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  s.mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  s.mesh->tangents = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, -1}, {1, 0, 0, 1}};
  s.mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int v = 0; v < 4; ++v) s.mesh->boneWeights.push_back({{v % 2, 1, 0, 0}, {0.75f, 0.25f, 0, 0}});
  s.mesh->bindposes = {Mat4(1.0f), TRS({0, 1, 0}, QuatAngleAxis(10, kUp), Vec3(1))};
  s.mesh->indices = {0, 1, 2, 0, 2, 3};
  s.mesh->subMeshes = {{0, 3}, {3, 3}};
  BlendShapeFrame half{50, std::vector<Vec3>(4, Vec3(0, 0.1f, 0)), {}, {}};
  BlendShapeFrame full{100, std::vector<Vec3>(4, Vec3(0, 0.2f, 0)), std::vector<Vec3>(4, Vec3(0.1f)),
                       std::vector<Vec3>(4, Vec3(0, 0, 0.1f))};
  s.mesh->blendShapes = {{"jawOpen", {half, full}}, {"眨眼", {full}}};

  s.clip = std::make_shared<AnimationClip>("ani_idle_male");
  s.clip->length = 2.0f;
  s.clip->loop = false;
  TransformCurve c;
  c.path = "Armature/Hips";
  c.position = {{0, Vec3(0)}, {2, Vec3(0, 1, 0)}};
  c.rotation = {{0, Quat(1, 0, 0, 0)}, {1, QuatAngleAxis(45, kRight)}};
  c.scale = {{0.5f, Vec3(1)}};
  c.interpolation = CurveInterpolation::Step;
  s.clip->curves = {c};

  s.controller = std::make_shared<AnimatorController>("PlayerAnimator");
  s.controller->states = {{"idle", s.clip, 1.0f}, {"ani002", nullptr, 0.5f}};
  s.controller->defaultState = "idle";

  s.overrideController = std::make_shared<AnimatorOverrideController>(s.controller, "PlayerOverrideAnimator");
  s.overrideController->SetClip("ani_base", s.clip);

  static const char kText[] = "{\"name\":\"头\"}\0tail";
  s.text = std::make_shared<TextAsset>("config", std::string(kText, sizeof(kText) - 1));

  s.prefab = std::make_shared<Template>("player_name");
  TemplateNode root{"player_name"};
  root.localPosition = {0, 2, 0};
  root.localRotation = QuatAngleAxis(20, kUp);
  root.localScale = {2, 2, 2};
  TemplateNode armature{"Armature"};
  armature.children.push_back(TemplateNode{"Hips"});
  armature.active = false;
  ComponentDescription d;
  d.type = "SkinnedMeshRenderer";
  d.enabled = false;
  d.numbers = {{"castShadows", 0}};
  d.strings = {{"note", "凳子"}};
  d.vectors = {{"tint", {1, 2, 3, 4}}};
  d.floatLists = {{"blendShapeWeights", {10, 20}}};
  d.assets = {{"mesh", {{AssetType::Mesh, "head", nullptr}}},
              {"materials", {{AssetType::Material, "face_sss_m", nullptr}}}};
  d.nodes = {{"bones", {"player_name/Armature/Hips", "player_name/Armature"}}};
  ComponentDescription anim;
  anim.type = "Animator";
  anim.assets = {{"controller", {{AssetType::AnimatorOverrideController, "PlayerOverrideAnimator", nullptr}}}};
  root.components = {d, anim};
  root.children = {armature};
  s.prefab->roots = {root};

  s.scene = std::make_shared<Template>("chatroom_f_01_4", AssetType::SceneTemplate);
  TemplateNode cam{"Main Camera"};
  ComponentDescription camera;
  camera.type = "Camera";
  camera.numbers = {{"isMainCamera", 1}};
  cam.components = {camera};
  s.scene->roots = {cam, TemplateNode{"light"}};

  s.manifest = std::make_shared<Manifest>();
  s.manifest->SetBundle("avatarmaterial.ab", {"skin_sss.ab"});
  s.manifest->SetBundle("skin_sss.ab", {});
  return s;
}

inline std::vector<uint8_t> WriteBundle(const std::string& name, const std::vector<const Asset*>& assets,
                                        bundle::Compression compression = bundle::Compression::None) {
  bundle::BundleWriter writer(name);
  for (const Asset* a : assets) {
    const Status added = writer.Add(*a, compression);
    EXPECT_TRUE(added) << added.Error();
  }
  return writer.Finish();
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::string path_;
};

// Field-level access to a bundle file (preamble included): the header fields
// and the first entry of the table, and resealing the checksums after an edit.
class BundleBytes {
 public:
  static constexpr size_t kHeader = 421;
  static constexpr size_t kVersion = kHeader + 8;
  static constexpr size_t kEntryCount = kHeader + 16;
  static constexpr size_t kTableOffset = kHeader + 24;
  static constexpr size_t kTableSize = kHeader + 32;
  static constexpr size_t kDataOffset = kHeader + 40;
  static constexpr size_t kDataSize = kHeader + 48;

  explicit BundleBytes(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

  template <class T>
  T Get(size_t at) const {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof(T));
    return v;
  }
  template <class T>
  void Set(size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof(T));
  }

  size_t Table() const { return kHeader + Get<uint64_t>(kTableOffset); }
  size_t Data() const { return kHeader + Get<uint64_t>(kDataOffset); }
  // The first entry's fields: after the bundle name, its name, then type,
  // compression, reserved, offset, size, uncompressed size, checksum.
  size_t FirstEntry() const { return Table() + 4 + Get<uint32_t>(Table()); }
  size_t EntryField(int field) const {
    const size_t e = FirstEntry();
    const size_t fixed = e + 2 + Get<uint16_t>(e) + 4;
    return fixed + 8 * static_cast<size_t>(field);  // 0 offset, 1 size, 2 uncompressed, 3 checksum
  }
  size_t FirstEntryData() const { return Data() + Get<uint64_t>(EntryField(0)); }

  // Recomputes the first entry's checksum from its stored bytes.
  void ResealEntry() {
    const size_t at = FirstEntryData();
    Set<uint64_t>(EntryField(3), XXH64(bytes.data() + at, Get<uint64_t>(EntryField(1)), 0));
  }
  // Recomputes the table checksum and the header checksum.
  void Reseal() {
    Set<uint64_t>(kHeader + 56, XXH64(bytes.data() + Table(), Get<uint64_t>(kTableSize), 0));
    Set<uint64_t>(kHeader + 64, XXH64(bytes.data() + kHeader, 64, 0));
  }

  std::vector<uint8_t> bytes;
};

}  // namespace engine::test
