// libFuzzer target for avatarParts.json: any bytes are read as an avatar
// folder's description, and its texture file names are joined to the folder
// as the avatar does; a joined path that leaves the folder is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "avatar/AvatarFolderFile.h"
#include "avatar/AvatarRes.h"
#include "core/GlobalFunction.h"
#include "fuzz_support.h"

namespace {

// True when a path step of `path` (split at "/" and "\") is "..".
bool HasParentStep(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find_first_of("/\\", start);
    if (path.substr(start, end - start) == "..") return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavo::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::Result<tavo::AvatarRes> parsed = tavo::ParseAvatarRes(text);
  if (!parsed) return 0;
  const tavo::AvatarRes& res = *parsed;
  const std::string folder = "/content/avatars/a/face/UAsset/";
  for (const std::string* name : {&res.szBodyTexture, &res.szFaceTexture}) {
    const engine::Result<std::string> joined = tavo::JoinAvatarFolderFile(folder, *name);
    if (!joined || joined->empty()) continue;
    // What the file read sees: the joined path, percent-decoded.
    const std::string decoded = tavo::GlobalFunction::UrlDecodeGetPath(*joined);
    if (decoded.rfind(folder, 0) != 0 || HasParentStep(decoded) || decoded.find('\0') != std::string::npos) {
      __builtin_trap();
    }
  }
  return 0;
}
