// Scenes held in open bundles: every scene template of a bundle is known to
// the scene manager by its entry name from the moment the bundle opens until
// it is unloaded (SceneManager::RegisterFromBundle). Main thread.
#pragma once

#include <memory>

namespace engine {

class AssetBundle;

namespace bundle {
void RegisterBundleScenes(const std::shared_ptr<AssetBundle>& bundle);
void UnregisterBundleScenes(const AssetBundle& bundle);
}  // namespace bundle

}  // namespace engine
