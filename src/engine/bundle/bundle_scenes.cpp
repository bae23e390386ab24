#include "bundle_scenes.h"

#include <string>

#include "engine/assets/instantiate.h"
#include "engine/assets/template.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine::bundle {

void RegisterBundleScenes(const std::shared_ptr<AssetBundle>& bundle) {
  for (const EntryInfo& entry : bundle->Entries()) {
    if (entry.type != AssetType::SceneTemplate) continue;
    // The builder runs when the scene is activated, possibly a frame after the
    // load was asked for: the bundle may be gone by then.
    Handle<AssetBundle> holder(bundle.get());
    SceneManager::RegisterFromBundle(entry.name, [holder, name = entry.name](Scene& scene) {
      AssetBundle* source = holder.Get();
      if (source == nullptr || source->IsUnloaded()) {
        Log::Error("Scene '" + name + "': its bundle was unloaded before the scene was built");
        return;
      }
      // Its textures decode on workers; the load completes once they are in.
      auto sceneTemplate = AssetCast<Template>(
          source->LoadAsset(name, AssetType::SceneTemplate, AssetBundle::TextureDecoding::OnWorker));
      if (sceneTemplate) InstantiateScene(*sceneTemplate, scene);
      SceneManager::CompleteWhen(
          [ticket = AssetBundle::TextureDecodeTicket()] { return AssetBundle::TextureDecodesDone(ticket); });
    });
  }
}

void UnregisterBundleScenes(const AssetBundle& bundle) {
  for (const EntryInfo& entry : bundle.Entries()) {
    if (entry.type == AssetType::SceneTemplate) SceneManager::UnregisterFromBundle(entry.name);
  }
}

}  // namespace engine::bundle
