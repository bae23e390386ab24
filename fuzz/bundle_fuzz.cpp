// libFuzzer target for the bundle reader: any bytes are opened from memory;
// when they open, every entry is loaded, the bundle is verified and every
// template is instantiated. Refusals are expected; crashes, leaks and
// undefined behaviour are what the fuzzer looks for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/instantiate.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/log.h"
#include "engine/scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bundle = engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size));
  if (!bundle) return 0;
  (void)bundle->GetAllAssetNames();
  (void)bundle->Verify();
  for (const engine::bundle::EntryInfo& e : bundle->Entries()) {
    auto asset = bundle->LoadAsset(e.name, e.type);
    auto* t = dynamic_cast<engine::Template*>(asset.get());
    if (t == nullptr) continue;
    if (t->Type() == engine::AssetType::Template) {
      engine::Instantiate(*t);
    } else {
      engine::InstantiateScene(*t, *engine::SceneManager::ActiveScene());
    }
  }
  bundle->Unload(true);
  engine::SceneManager::UnloadAll();
  return 0;
}
