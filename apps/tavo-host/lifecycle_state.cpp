// "time" (the module clock in seconds), "surface" ([W, H] or null) and
// "memory": the CPU bytes of the meshes and textures the loaded scenes draw
// with (each asset once) and the renderer's GPU bytes.
#include "lifecycle_state.h"

#include <cstddef>
#include <memory>
#include <unordered_set>

#include "dump.h"
#include "engine/application.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/render/graphics.h"
#include "engine/scene.h"
#include "engine/ui/graphic.h"

namespace tavo_host {
namespace {

// Counts the elements in use, not the vector's spare capacity.
template <class T>
size_t Bytes(const std::vector<T>& v) {
  return v.size() * sizeof(T);
}

size_t MeshBytes(const engine::Mesh& m) {
  size_t total = Bytes(m.vertices) + Bytes(m.normals) + Bytes(m.tangents) + Bytes(m.uv) + Bytes(m.boneWeights) +
                 Bytes(m.bindposes) + Bytes(m.indices) + Bytes(m.subMeshes);
  for (const auto& shape : m.blendShapes) {
    for (const auto& f : shape.frames) total += Bytes(f.deltaVertices) + Bytes(f.deltaNormals) + Bytes(f.deltaTangents);
  }
  return total;
}

// Sums the assets met on a walk through the object trees. Meshes and textures share one `seen`
// set, so their instance ids must not coincide; a texture used by three materials is added once.
struct MemoryWalk {
  std::unordered_set<int32_t> seen;
  size_t meshBytes = 0;
  size_t textureBytes = 0;

  void Texture(const std::shared_ptr<engine::Texture2D>& t) {
    // insert().second is true only at the first sight of an id. Null and destroyed assets are left
    // out before their id is recorded.
    if (t && !t->Destroyed() && seen.insert(t->InstanceId()).second) textureBytes += t->CpuBytes();
  }
  void Mesh(const std::shared_ptr<engine::Mesh>& m) {
    if (m && !m->Destroyed() && seen.insert(m->InstanceId()).second) meshBytes += MeshBytes(*m);
  }
  // Goes depth first through the children. A destroyed object ends the walk there, so nothing
  // below it is counted through it.
  void Object(const engine::GameObject& go) {
    if (go.Destroyed()) return;
    if (const auto* skinned = go.GetComponent<engine::SkinnedMeshRenderer>()) Mesh(skinned->sharedMesh());
    if (const auto* filter = go.GetComponent<engine::MeshFilter>()) Mesh(filter->sharedMesh);
    if (const auto* renderer = go.GetComponent<engine::Renderer>()) {
      for (const auto& material : renderer->sharedMaterials) {
        // A material slot may be empty, so it is tested before its textures are read.
        if (!material || material->Destroyed()) continue;
        for (const auto& [name, texture] : material->Textures()) Texture(texture);
      }
    }
    if (const auto* image = go.GetComponent<engine::ui::Image>()) Texture(image->texture);
    for (const auto& child : go.Children()) Object(*child);
  }
};

}  // namespace

void RegisterLifecycleState() {
  RegisterStateProvider("time", [] { return nlohmann::json(engine::Application::RealtimeSinceStartup()); });
  RegisterStateProvider("surface", [] {
    const engine::render::Renderer* r = engine::render::Graphics::Current();
    // Null stands for two cases: no current renderer, and a renderer that has no surface at the
    // moment.
    if (r == nullptr || !r->HasSurface()) return nlohmann::json(nullptr);
    return nlohmann::json::array({r->ScreenWidth(), r->ScreenHeight()});
  });
  RegisterStateProvider("memory", [] {
    // A new walk for each call keeps totals from adding up across dumps. The same walk serves all
    // loaded scenes, so an asset used in two of them still counts once.
    MemoryWalk walk;
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
      for (const auto& root : scene->Roots()) walk.Object(*root);
    }
    // The first two figures come from the walk; the GPU figure is the engine's own count and does
    // not depend on which objects were visited.
    return nlohmann::json{{"meshBytes", walk.meshBytes},
                          {"textureBytes", walk.textureBytes},
                          {"gpuBytes", engine::render::Graphics::GpuBytes()}};
  });
}

}  // namespace tavo_host
