// The host's download cache setting (C API and JNI): kept here and handed to
// each module started afterwards. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "root/ModuleRuntime.h"

namespace tavo::bridge {

// `folder` empty: no cache (the default). `maxBytes` 0: the default limit.
void SetDownloadCacheSetting(std::string folder, uint64_t maxBytes);
// Copies the setting into a module's settings.
void ApplyDownloadCacheSetting(RuntimeSettings& settings);

}  // namespace tavo::bridge
