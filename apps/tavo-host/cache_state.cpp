#include "cache_state.h"

#include "dump.h"
#include "engine/io/download_cache.h"

namespace tavo_host {

void RegisterCacheState() {
  RegisterStateProvider("cache", []() -> nlohmann::json {
    const std::shared_ptr<engine::io::DownloadCache> cache = engine::io::ActiveDownloadCache();
    if (!cache) return nullptr;
    const engine::io::DownloadCacheStats s = cache->Stats();
    return {{"entries", s.entries},
            {"bytes", s.bytes},
            {"hits", s.hits},
            {"revalidations", s.revalidations},
            {"misses", s.misses}};
  });
}

}  // namespace tavo_host
