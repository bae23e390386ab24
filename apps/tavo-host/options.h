// Command-line options of tavo-host.
#pragma once

#include <string>
#include <vector>

#include "engine/status.h"
#include "host_context.h"

namespace tavo_host {

// Parses the arguments (without the program name); fails with the message for
// unusable arguments.
engine::Result<HostOptions> ParseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace tavo_host
