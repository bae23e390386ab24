// Shared by the module's fuzz targets.
#pragma once

#include <cstdlib>
#include <string_view>

#include "engine/log.h"

namespace tavo::fuzz {

// Log lines are dropped: refusals are expected and would only slow the run.
inline void QuietLog() {
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
}

// Every web request of the process goes through a proxy on a closed loopback
// port, so a URL the fuzzer makes up is refused on this machine and never
// leaves it (libcurl reads these variables for every transfer).
inline void KeepRequestsOnLoopback() {
  setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
  setenv("all_proxy", "http://127.0.0.1:9", 1);
  setenv("http_proxy", "http://127.0.0.1:9", 1);
  setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
  setenv("https_proxy", "http://127.0.0.1:9", 1);
  unsetenv("NO_PROXY");
  unsetenv("no_proxy");
}

}  // namespace tavo::fuzz
