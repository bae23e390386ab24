// Looking into bundle files: their entries, and a check of every entry.
#pragma once

#include <ostream>
#include <string>

namespace content {

// Writes the bundle's name and one line per entry: type, stored size,
// uncompressed size, compression, name. False, with the reason, when the file
// is not a bundle that opens.
bool ListBundle(const std::string& path, std::ostream& out, std::string& error);

// Opens the bundle and checks every entry (checksum, inflating, decoding).
// Writes one line for the result; false, with the first problem, when any
// check fails.
bool VerifyBundle(const std::string& path, std::ostream& out, std::string& error);

}  // namespace content
