#include "avatar/AvatarFolderFile.h"

#include "core/GlobalFunction.h"

namespace tavo {
namespace {

// Empty when `name` stays in its folder, else why not.
std::string Check(std::string_view name) {
  if (name.front() == '/' || name.front() == '\\') return "an absolute path";
  if (name.find(':') != std::string_view::npos) return "a drive or scheme";
  if (name.find('\0') != std::string_view::npos) return "a NUL byte";
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = name.find_first_of("/\\", start);
    const std::string_view step = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (step == "..") return "a \"..\" step";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

}  // namespace

std::optional<std::string> JoinAvatarFolderFile(std::string_view folder, std::string_view name, std::string& reason) {
  if (name.empty()) return std::string();
  reason = Check(name);
  if (reason.empty()) {
    const std::string decoded = GlobalFunction::UrlDecode(name);
    if (!decoded.empty()) reason = Check(decoded);
  }
  if (!reason.empty()) return std::nullopt;
  return std::string(folder) + std::string(name);
}

}  // namespace tavo
