// Copying an entry's stored bytes out of a bundle into a buffer of its own
// (a text asset's) while checking them against the entry's checksum.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine::bundle {

// Appends `stored` to the empty `out` and checks it against `checksum` (XXH64,
// seed 0) on the way; `verify` false copies without checking (fuzzing
// builds). Each piece is hashed just before it is copied, while it is in the
// cache, so the bytes are fetched from memory once, and a large buffer's
// fresh pages are mapped in one call rather than faulted in one at a time.
// False when the checksum does not match (`out` then holds the unchecked
// bytes and is of no use). Any thread.
bool AppendChecked(std::span<const uint8_t> stored, uint64_t checksum, bool verify, std::string& out);

}  // namespace engine::bundle
