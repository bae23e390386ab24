/*
 * Joins a folder and a file name once Check has passed the name twice, as written and
 * percent-decoded. The first refusal is returned as the failure.
 */
#include "avatar/AvatarFolderFile.h"

#include "core/GlobalFunction.h"

namespace tavo {
namespace {

// Fine when `name` stays in its folder, else why not.
engine::Status Check(std::string_view name) {
  // Needs a non-empty name, since front() of an empty view is undefined; both calls are guarded
  // for that.
  if (name.front() == '/' || name.front() == '\\') return engine::Failure{"an absolute path"};
  if (name.find(':') != std::string_view::npos) return engine::Failure{"a drive or scheme"};
  if (name.find('\0') != std::string_view::npos) return engine::Failure{"a NUL byte"};
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = name.find_first_of("/\\", start);
    const std::string_view step = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (step == "..") return engine::Failure{"a \"..\" step"};
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

}  // namespace

engine::Result<std::string> JoinAvatarFolderFile(std::string_view folder, std::string_view name) {
  if (name.empty()) return std::string();
  if (engine::Status written = Check(name); !written) return written;
  // "%2e%2e/x" passes as written but decodes to "../x", which the second check refuses.
  const std::string decoded = GlobalFunction::UrlDecode(name);
  if (!decoded.empty()) {
    if (engine::Status decodedName = Check(decoded); !decodedName) return decodedName;
  }
  // The undecoded name is joined and no separator is added, so `folder` must end with its own.
  return std::string(folder) + std::string(name);
}

}  // namespace tavo
