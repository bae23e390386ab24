// Writes the seed corpus of the bundle fuzzer: small bundles holding every
// asset type, uncompressed and zstd-compressed, as whole files (preamble
// included, as downloads deliver them).
//   bundle_fuzz_seeds SEED_DIR [WORK_DIR]   (both folders are created)
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/animation_clip.h"
#include "engine/assets/animator_controller.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest.h"

namespace {

using namespace engine;

// The bundle's own name doubles as its file name in `dir`. The first asset that cannot be added,
// or a failed write, is printed and ends the call with false; an empty `assets` list goes straight
// to the write and gives a bundle without entries.
bool Write(const std::filesystem::path& dir, const std::string& name, const std::vector<const Asset*>& assets,
           bundle::Compression compression) {
  bundle::BundleWriter writer(name);
  for (const Asset* a : assets) {
    if (const Status added = writer.Add(*a, compression); !added) {
      std::fprintf(stderr, "bundle_fuzz_seeds: %s\n", added.Error().c_str());
      return false;
    }
  }
  if (const Status written = writer.WriteFile((dir / name).string()); !written) {
    std::fprintf(stderr, "bundle_fuzz_seeds: %s\n", written.Error().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bundle_fuzz_seeds SEED_DIR [WORK_DIR]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  // With `ec` passed in, a failure does not throw, and a folder that already exists is no error.
  std::filesystem::create_directories(dir, ec);
  if (argc > 2) std::filesystem::create_directories(argv[2], ec);

  auto shader = std::make_shared<Shader>("Skin_SSS");
  shader->vertexSource = "void main() {}";
  shader->fragmentSource = "void main() {}";
  Texture2D texture("tex");
  // 2 x 2 pixels at 4 bytes each make the 16 bytes.
  texture.SetPixels(2, 2, std::vector<uint8_t>(16, 200));
  Material material(shader, "mat");
  material.SetFloat("_BumpScale", 1);
  material.SetColor("_BaseColor", Vec4(1));
  // A second texture object under the same name, without pixels: the one above lives on the stack,
  // so no shared_ptr may own it.
  material.SetTexture("_BaseMap", std::make_shared<Texture2D>("tex"));
  material.EnableKeyword("_NORMALMAP");

  Mesh mesh("mesh");
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  mesh.uv = {{0, 0}, {1, 0}, {0, 1}};
  // Each of the three vertices hangs with weight 1 on bone 0, the only index that the single bind
  // pose and the prefab's one-entry bone list allow.
  mesh.boneWeights = {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
  mesh.bindposes = {Mat4(1.0f)};
  mesh.indices = {0, 1, 2};
  mesh.subMeshes = {{0, 3}};
  // One delta per vertex, so the count must follow `vertices`. The prefab's weight of 50 is half
  // this frame's 100.
  mesh.blendShapes = {{"jawOpen", {BlendShapeFrame{100, std::vector<Vec3>(3, Vec3(0, 0.1f, 0)), {}, {}}}}};

  auto clip = std::make_shared<AnimationClip>("clip");
  clip->length = 1;
  TransformCurve curve;
  curve.path = "root/bone";
  curve.position = {{0, Vec3(0)}, {1, Vec3(1)}};
  curve.rotation = {{0, Quat(1, 0, 0, 0)}};
  clip->curves = {curve};
  auto controller = std::make_shared<AnimatorController>("ctrl");
  controller->states = {{"idle", clip, 1}};
  controller->defaultState = "idle";
  AnimatorOverrideController over(controller, "over");
  // The key is the name of the clip that the "idle" state plays.
  over.SetClip("clip", clip);
  TextAsset text("text", "{\"a\":1}");

  Template prefab("prefab");
  TemplateNode root{"root"};
  TemplateNode bone{"bone"};
  ComponentDescription skinned;
  skinned.type = "SkinnedMeshRenderer";
  // References carry a type and a name with a null pointer, so the names must match the assets
  // built above. In "all" the targets are in the same bundle; in the prefab's own "one_" bundle
  // they are absent.
  skinned.assets["mesh"] = {{AssetType::Mesh, "mesh", nullptr}};
  skinned.assets["materials"] = {{AssetType::Material, "mat", nullptr}};
  skinned.nodes["bones"] = {"root/bone"};
  skinned.floatLists["blendShapeWeights"] = {50};
  ComponentDescription animator;
  animator.type = "Animator";
  animator.assets["controller"] = {{AssetType::AnimatorOverrideController, "over", nullptr}};
  root.components = {skinned, animator};
  // Nodes are copied by value, so each must be complete before it goes into its parent: bone, then
  // root, then prefab. The nesting yields the path "root/bone" used by the curve and the bone
  // list.
  root.children = {bone};
  prefab.roots = {root};
  // The type sends this template through InstantiateScene in the bundle fuzzer, not Instantiate.
  Template scene("scene", AssetType::SceneTemplate);
  ComponentDescription camera;
  camera.type = "Camera";
  camera.numbers["isMainCamera"] = 1;
  TemplateNode cam{"cam"};
  cam.components = {camera};
  scene.roots = {cam, TemplateNode{"light"}};

  Manifest manifest;
  manifest.SetBundle("a.ab", {"b.ab"});
  manifest.SetBundle("b.ab", {});

  // Borrowed pointers; the objects live until main returns.
  const std::vector<const Asset*> all = {shader.get(), &texture,    &material, &mesh,  clip.get(), controller.get(),
                                         &over,        &text,       &prefab,   &scene, &manifest};
  bool ok = Write(dir, "all", all, bundle::Compression::None) && Write(dir, "all_zstd", all, bundle::Compression::Zstd);
  // The type names the file, so two assets of one type in `all` would overwrite each other. After
  // a failure `ok` short-circuits the remaining writes.
  for (const Asset* a : all) ok = ok && Write(dir, "one_" + std::string(AssetTypeName(a->Type())), {a},
                                              bundle::Compression::None);
  ok = ok && Write(dir, "empty", {}, bundle::Compression::None);
  return ok ? 0 : 1;
}
