// Reads of files whose names come from outside text joined to a folder (a
// texture named by a content file, a bundle named by a content file or a host
// message): the file must lie inside the folder, and no step of its path
// below the folder may lead out of it, through a symbolic link or "..". Links
// that stay inside the folder are followed. The folder itself is taken as it
// is given (the host names its own folders).
//
// Where the kernel has it, the file is opened with openat2 and
// RESOLVE_BENEATH from the opened folder; elsewhere it is opened as usual and
// the real path of what was opened (/proc/self/fd, or realpath before the
// open where /proc is missing) is checked against the folder's real path.
// Locations are those of files.h; an app-package archive entry (the APK) is
// read as usual, an archive has no links. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"

namespace engine::io {

// The way files beneath a folder are opened on this system.
enum class BeneathMode { Openat2, RealPathCheck };
BeneathMode CurrentBeneathMode();

// The whole of `location`, which must name a file inside `folder` (the
// location starts with the folder's text), or the reason: "<path>: leads
// outside its folder <folder>" for a path that escapes it, as ReadAllBytes
// otherwise.
Result<std::vector<uint8_t>> ReadAllBytesBeneath(std::string_view folder, std::string_view location);
// The same as UTF-8 text, a leading byte-order mark dropped.
Result<std::string> ReadAllTextBeneath(std::string_view folder, std::string_view location);

// The local file `path` inside the local folder `folder`, opened read-only as
// above in the given mode: a file descriptor, or the reason. For callers that
// map the file (bundles) and for tests of both modes.
Result<int> OpenBeneath(const std::string& folder, const std::string& path, BeneathMode mode = CurrentBeneathMode());

}  // namespace engine::io
