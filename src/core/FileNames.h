// Names from outside (content files, host messages) that become one file name
// inside a folder: a bundle beside a scene description, an avatar part's
// bundle, a decoration's material bundle.
#pragma once

#include <string_view>

#include "engine/status.h"

namespace tavo {

// Fails, saying why, when `name` cannot be one plain file name, as written or
// percent-decoded (the loaders decode folder + name before reading): it holds
// a path separator ("/" or "\"), "..", a scheme or drive (":") or a control
// character (NUL among them). An empty name is fine here (callers decide what
// an empty name means).
engine::Status CheckPlainFileName(std::string_view name);

}  // namespace tavo
