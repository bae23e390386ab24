// Writing the tool's outputs: whole files through a temporary file renamed
// into place, so a failed run never leaves half a file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/status.h"

namespace content {

// Fails, with the reason, when the file cannot be written.
engine::Status WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
engine::Status WriteTextFile(const std::string& path, const std::string& text);

}  // namespace content
