// Names from outside (content files, host messages) that become one file name
// inside a folder: a bundle beside a scene description, an avatar part's
// bundle, a decoration's material bundle.
#pragma once

#include <string>
#include <string_view>

namespace tavo {

// Why `name` cannot be one plain file name, as written or percent-decoded (the
// loaders decode folder + name before reading): it holds a path separator
// ("/" or "\"), "..", a scheme or drive (":") or a control character (NUL
// among them). Empty when the name is usable; an empty name is usable here
// (callers decide what an empty name means).
std::string PlainFileNameProblem(std::string_view name);

}  // namespace tavo
