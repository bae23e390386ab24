// Writing the tool's outputs: whole files through a temporary file renamed
// into place, so a failed run never leaves half a file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// False, with the reason, when the file cannot be written.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace content
