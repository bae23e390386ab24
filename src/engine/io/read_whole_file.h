// The read of an opened file shared by the file readers of io.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/status.h"

namespace engine::io {

// Reads the regular file open at `fd` whole and closes it; on failure
// "<path>: <reason>".
Result<std::vector<uint8_t>> ReadWholeFile(int fd, const std::string& path);

// `bytes` as text, a leading UTF-8 byte-order mark dropped.
std::string TextWithoutByteOrderMark(std::vector<uint8_t> bytes);

}  // namespace engine::io
