#include "render/frame_scene.h"

#include <algorithm>

#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"

namespace engine::render {

void GatherFrame(FrameScene& out) {
  out.baseCameras.clear();
  out.items.clear();
  out.light = {};
  for (Camera* c : FindObjectsOfType<Camera>()) {
    if (c->Enabled() && c->renderType == CameraRenderType::Base) out.baseCameras.push_back(c);
  }
  std::stable_sort(out.baseCameras.begin(), out.baseCameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

  for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>()) {
    if (!r->Enabled()) continue;
    auto* filter = r->gameObject()->GetComponent<MeshFilter>();
    if (filter == nullptr || !filter->sharedMesh || filter->sharedMesh->Destroyed()) continue;
    RenderItem item;
    item.renderer = r;
    item.mesh = filter->sharedMesh;
    item.materials = r->sharedMaterials;
    item.model = r->transform()->LocalToWorldMatrix();
    item.castShadows = r->shadowCastingMode == ShadowCastingMode::On;
    item.receiveShadows = r->receiveShadows;
    out.items.push_back(std::move(item));
  }
  for (SkinnedMeshRenderer* r : FindObjectsOfType<SkinnedMeshRenderer>()) {
    if (!r->Enabled()) continue;
    const auto& mesh = r->sharedMesh();
    if (!mesh || mesh->Destroyed()) continue;
    RenderItem item;
    item.renderer = r;
    item.mesh = mesh;
    item.materials = r->sharedMaterials;
    item.model = r->transform()->LocalToWorldMatrix();
    if (!mesh->bindposes.empty() && !r->bones.empty()) {
      item.skin.resize(mesh->bindposes.size(), item.model);
      const size_t n = std::min(mesh->bindposes.size(), r->bones.size());
      for (size_t i = 0; i < n; ++i) {
        // A destroyed bone leaves its vertices where the renderer holds them.
        if (Transform* b = r->bones[i].Get()) item.skin[i] = b->LocalToWorldMatrix() * mesh->bindposes[i];
      }
    }
    if (mesh->BlendShapeCount() > 0) item.weights = &r->BlendShapeWeights();
    item.castShadows = r->shadowCastingMode == ShadowCastingMode::On;
    item.receiveShadows = r->receiveShadows;
    out.items.push_back(std::move(item));
  }
  for (Light* l : FindObjectsOfType<Light>()) {
    if (!l->Enabled() || l->type != LightType::Directional) continue;
    out.light.present = true;
    out.light.direction = glm::normalize(l->transform()->Forward());
    out.light.color = Vec3(l->color) * l->intensity;
    out.light.shadows = l->shadows != LightShadows::None;
    out.light.shadowStrength = std::clamp(l->shadowStrength, 0.0f, 1.0f);
    break;
  }
}

std::vector<Camera*> StackOf(const Camera& base) {
  std::vector<Camera*> out;
  for (const auto& h : base.cameraStack) {
    Camera* c = h.Get();
    if (c != nullptr && c->IsActiveAndEnabled() && c->renderType == CameraRenderType::Overlay) out.push_back(c);
  }
  return out;
}

}  // namespace engine::render
