// File names that avatarParts.json gives relative to its own folder.
//
// The names come from outside (downloaded or user-supplied content), and the
// joined path is read later as a file, after percent-decoding. A name must
// therefore stay inside its folder: it is refused when, as written or
// percent-decoded, it is absolute ("/..." or "\..."), has a ".." step, or
// holds a ':' (a drive "C:" or a scheme "file:", "http:") or a NUL byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// `folder + name` for an acceptable name; an empty name gives an empty path
// (no file). Nothing, with the reason in `reason`, for a refused name.
std::optional<std::string> JoinAvatarFolderFile(std::string_view folder, std::string_view name, std::string& reason);

}  // namespace tavo
