// Readers of the engine's component descriptions. Settings, by component:
//   MeshFilter           assets "mesh"
//   MeshRenderer         assets "materials"; numbers "castShadows", "receiveShadows" (0 / 1)
//   SkinnedMeshRenderer  as MeshRenderer, plus assets "mesh", nodes "bones", "rootBone",
//                        floatLists "blendShapeWeights" (by shape index, 0..100)
//   Camera               numbers "fieldOfView", "nearClipPlane", "farClipPlane", "depth",
//                        "clearFlags" (0 skybox, 1 colour, 2 depth, 3 nothing),
//                        "renderType" (0 base, 1 overlay), "isMainCamera", "cullUI" (0 / 1);
//                        vectors "backgroundColor", "rect"; nodes "cameraStack"
//   Light                numbers "type" (0 directional, 1 point, 2 spot), "intensity", "range",
//                        "spotAngle", "shadows" (0 none, 1 hard, 2 soft), "shadowStrength";
//                        vectors "color"
//   Animator             assets "controller" (controller or override controller); numbers "speed",
//                        "positionScale" (> 0)
#include "builtin_components.h"

#include <cmath>

#include "engine/assets/animator.h"
#include "engine/assets/camera.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/light.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/dynamics/spring_chain.h"
#include "engine/ui/ui_components.h"

namespace engine::assets {
namespace {

// A finite number of the description, or the fallback.
float Num(const ComponentDescription& d, std::string_view key, float fallback) {
  const double v = d.Number(key, fallback);
  return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

bool Flag(const ComponentDescription& d, std::string_view key, bool fallback) {
  return Num(d, key, fallback ? 1.0f : 0.0f) != 0.0f;
}

// An enumeration value in 0..last, or the fallback.
template <class E>
E Enum(const ComponentDescription& d, std::string_view key, E fallback, int last) {
  const float v = Num(d, key, static_cast<float>(fallback));
  if (v < 0.0f || v > static_cast<float>(last) || v != std::floor(v)) return fallback;
  return static_cast<E>(static_cast<int>(v));
}

void ReadRenderer(Renderer& r, const ComponentDescription& d) {
  r.sharedMaterials.clear();
  if (const auto* refs = d.Assets("materials")) {
    // Kept in order even when missing, so each stays with its sub-mesh.
    for (const AssetReference& ref : *refs) r.sharedMaterials.push_back(AssetCast<Material>(ref.asset));
  }
  r.shadowCastingMode = Flag(d, "castShadows", true) ? ShadowCastingMode::On : ShadowCastingMode::Off;
  r.receiveShadows = Flag(d, "receiveShadows", true);
}

void ReadSkinned(SkinnedMeshRenderer& r, const ComponentDescription& d, const InstanceNodes& nodes) {
  ReadRenderer(r, d);
  r.SetSharedMesh(d.FirstAsset<Mesh>("mesh"));
  r.bones.clear();
  if (const auto* paths = d.Nodes("bones")) {
    for (const std::string& p : *paths) r.bones.emplace_back(nodes.Find(p));
  }
  if (const auto* root = d.Nodes("rootBone"); root != nullptr && !root->empty()) {
    r.rootBone = nodes.Find(root->front());
  }
  if (const auto* weights = d.FloatList("blendShapeWeights")) {
    const int n = std::min(static_cast<int>(weights->size()), static_cast<int>(r.BlendShapeWeights().size()));
    for (int i = 0; i < n; ++i) {
      if (std::isfinite((*weights)[static_cast<size_t>(i)])) r.SetBlendShapeWeight(i, (*weights)[static_cast<size_t>(i)]);
    }
  }
}

void ReadCamera(Camera& c, const ComponentDescription& d, const InstanceNodes& nodes) {
  c.fieldOfView = Num(d, "fieldOfView", c.fieldOfView);
  c.nearClipPlane = Num(d, "nearClipPlane", c.nearClipPlane);
  c.farClipPlane = Num(d, "farClipPlane", c.farClipPlane);
  c.depth = Num(d, "depth", c.depth);
  c.clearFlags = Enum(d, "clearFlags", c.clearFlags, 3);
  c.renderType = Enum(d, "renderType", c.renderType, 1);
  c.isMainCamera = Flag(d, "isMainCamera", c.isMainCamera);
  c.cullUI = Flag(d, "cullUI", c.cullUI);
  c.backgroundColor = d.Vector("backgroundColor", c.backgroundColor);
  c.rect = d.Vector("rect", c.rect);
  c.cameraStack.clear();
  if (const auto* paths = d.Nodes("cameraStack")) {
    for (const std::string& p : *paths) {
      Transform* t = nodes.Find(p);
      if (Camera* overlay = t != nullptr ? t->gameObject()->GetComponent<Camera>() : nullptr) {
        c.cameraStack.emplace_back(overlay);
      }
    }
  }
}

void ReadLight(Light& l, const ComponentDescription& d, const InstanceNodes&) {
  l.type = Enum(d, "type", l.type, 2);
  l.color = d.Vector("color", l.color);
  l.intensity = Num(d, "intensity", l.intensity);
  l.range = Num(d, "range", l.range);
  l.spotAngle = Num(d, "spotAngle", l.spotAngle);
  l.shadows = Enum(d, "shadows", l.shadows, 2);
  l.shadowStrength = Num(d, "shadowStrength", l.shadowStrength);
}

void ReadAnimator(Animator& a, const ComponentDescription& d, const InstanceNodes&) {
  a.SetRuntimeAnimatorController(d.FirstAsset<RuntimeAnimatorController>("controller"));
  a.speed = Num(d, "speed", a.speed);
  if (const float scale = Num(d, "positionScale", a.positionScale); scale > 0.0f) a.positionScale = scale;
}

}  // namespace

void RegisterBuiltInComponents() {
  RegisterComponent<MeshFilter>([](MeshFilter& f, const ComponentDescription& d, const InstanceNodes&) {
    f.sharedMesh = d.FirstAsset<Mesh>("mesh");
  });
  RegisterComponent<MeshRenderer>(
      [](MeshRenderer& r, const ComponentDescription& d, const InstanceNodes&) { ReadRenderer(r, d); });
  RegisterComponent<SkinnedMeshRenderer>(ReadSkinned);
  RegisterComponent<Camera>(ReadCamera);
  RegisterComponent<Light>(ReadLight);
  RegisterComponent<Animator>(ReadAnimator);
  // The UI widgets and the post-processing volume (engine/ui/ui_components.h).
  ui::RegisterUiComponents();
  // The spring settings content carries (engine/dynamics/spring_chain.h).
  dynamics::RegisterSpringComponents();
}

}  // namespace engine::assets
