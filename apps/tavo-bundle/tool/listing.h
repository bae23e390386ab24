// Looking into bundle files: their entries, and a check of every entry.
#pragma once

#include <ostream>
#include <string>

#include "engine/status.h"

namespace content {

// Writes the bundle's name and one line per entry: type, stored size,
// uncompressed size, compression, name. Fails, with the reason, when the file
// is not a bundle that opens.
engine::Status ListBundle(const std::string& path, std::ostream& out);

// Opens the bundle and checks every entry (checksum, inflating, decoding).
// Writes one line for the result; fails, with the first problem, when any
// check fails.
engine::Status VerifyBundle(const std::string& path, std::ostream& out);

}  // namespace content
