// The meshes a prefab refers to, decoded on the worker that opens its bundle
// (AssetBundleCreateRequest::LoadFromFileAsync with a prefab).
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "asset_bundle_impl.h"
#include "asset_codec.h"

namespace engine {
namespace {

// Collects what a template refers to, resolving nothing: the template decoded
// with it is thrown away.
class ReferenceCollector final : public bundle::ReferenceResolver {
 public:
  Result Resolve(std::string_view name, AssetType type, std::string_view) override {
    names.emplace(type, std::string(name));
    return {};
  }
  std::set<std::pair<AssetType, std::string>> names;
};

// Meshes refer to nothing.
class NothingToResolve final : public bundle::ReferenceResolver {
 public:
  Result Resolve(std::string_view, AssetType, std::string_view) override { return {}; }
};

}  // namespace

void AssetBundle::Impl::PrepareMeshesOf(std::string_view prefab) {
  const bundle::EntryInfo* entry = FindEntry(prefab, AssetType::Template);
  if (entry == nullptr) return;
  // An entry that fails here (its checksum, its data, memory) is left out:
  // its load on the main thread finds the same failure and reports it there,
  // at the step it always did.
  try {
    std::vector<uint8_t> buffer;
    const auto payload = ReadPayload(*entry, buffer);
    if (!payload) return;
    ReferenceCollector collector;
    if (!bundle::DecodeAsset(entry->type, entry->name, *payload, collector)) return;
    NothingToResolve none;
    for (const auto& [type, name] : collector.names) {
      const bundle::EntryInfo* mesh = type == AssetType::Mesh ? FindEntry(name, type) : nullptr;
      if (mesh == nullptr) continue;
      std::vector<uint8_t> meshBuffer;
      const auto meshPayload = ReadPayload(*mesh, meshBuffer);
      if (!meshPayload) continue;
      if (auto decoded = bundle::DecodeAsset(type, mesh->name, *meshPayload, none)) {
        prepared.emplace(std::make_pair(type, mesh->name), std::move(*decoded));
      }
    }
  } catch (const std::bad_alloc&) {
    // What was decoded so far is kept; the rest decodes on the main thread.
  }
}

}  // namespace engine
