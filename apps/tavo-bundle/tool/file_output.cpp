#include "tool/file_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace content {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
        !out.flush()) {
      error = "'" + path + "' cannot be written";
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    error = "'" + path + "' cannot be written: " + ec.message();
    return false;
  }
  return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace content
