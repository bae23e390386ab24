// The loaders in state dumps: "bundles" (each {"key", "refCount", "state",
// "open"}, plus "unloadPending": true while its release is pending) and
// "resources" (each {"name", "type", "refCount", "state"}).
#include "resource_state.h"

#include "dump.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"

namespace tavo_host {

void RegisterResourceState() {
  RegisterStateProvider("bundles", [] {
    nlohmann::json bundles = nlohmann::json::array();
    for (const auto& b : tavo::AssetBundleManager::Instance().GetStates()) {
      nlohmann::json entry = {{"key", b.key}, {"refCount", b.refCount}, {"state", b.state}, {"open", b.open}};
      if (b.unloadPending) entry["unloadPending"] = true;
      bundles.push_back(std::move(entry));
    }
    return bundles;
  });
  RegisterStateProvider("resources", [] {
    nlohmann::json resources = nlohmann::json::array();
    for (const auto& r : tavo::ResourceMgr::Instance().GetStates()) {
      resources.push_back({{"name", r.name}, {"type", r.type}, {"refCount", r.refCount}, {"state", r.state}});
    }
    return resources;
  });
}

}  // namespace tavo_host
