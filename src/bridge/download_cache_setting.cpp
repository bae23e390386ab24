#include "download_cache_setting.h"

namespace tavo::bridge {
namespace {
RuntimeSettings& Setting() {
  static RuntimeSettings setting;
  return setting;
}
}  // namespace

void SetDownloadCacheSetting(std::string folder, uint64_t maxBytes) {
  Setting().downloadCacheFolder = std::move(folder);
  Setting().downloadCacheMaxBytes = maxBytes != 0 ? maxBytes : RuntimeSettings{}.downloadCacheMaxBytes;
}

void ApplyDownloadCacheSetting(RuntimeSettings& settings) {
  settings.downloadCacheFolder = Setting().downloadCacheFolder;
  settings.downloadCacheMaxBytes = Setting().downloadCacheMaxBytes;
}

}  // namespace tavo::bridge
