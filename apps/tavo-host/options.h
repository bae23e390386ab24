// Command-line options of tavo-host.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host_context.h"

namespace tavo_host {

// Parses the arguments (without the program name); std::nullopt and a message
// in `error` for unusable arguments.
std::optional<HostOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace tavo_host
