#pragma once

namespace tavo_host {
// Registers the dump member "cache": the download cache's figures
// ({"entries", "bytes", "hits", "revalidations", "misses"}), null without a
// cache.
void RegisterCacheState();
}  // namespace tavo_host
