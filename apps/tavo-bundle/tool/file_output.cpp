#include "tool/file_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace content {

engine::Status WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
        !out.flush()) {
      std::remove(temp.c_str());
      return engine::Failure{"'" + path + "' cannot be written"};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    return engine::Failure{"'" + path + "' cannot be written: " + ec.message()};
  }
  return {};
}

engine::Status WriteTextFile(const std::string& path, const std::string& text) {
  return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace content
