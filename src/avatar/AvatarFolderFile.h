// File names that avatarParts.json gives relative to its own folder.
//
// The names come from outside (downloaded or user-supplied content), and the
// joined path is read later as a file, after percent-decoding. A name must
// therefore stay inside its folder: it is refused when, as written or
// percent-decoded, it is absolute ("/..." or "\..."), has a ".." step, or
// holds a ':' (a drive "C:" or a scheme "file:", "http:") or a NUL byte.
#pragma once

#include <string>
#include <string_view>

#include "engine/status.h"

namespace tavo {

// `folder + name` for an acceptable name; an empty name gives an empty path
// (no file). Fails with the reason for a refused name.
engine::Result<std::string> JoinAvatarFolderFile(std::string_view folder, std::string_view name);

}  // namespace tavo
