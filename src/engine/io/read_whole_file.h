// The read of an opened file shared by the file readers of io.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::io {

// Reads the regular file open at `fd` whole and closes it. Nothing on failure,
// with "<path>: <reason>" in `error` when given.
std::optional<std::vector<uint8_t>> ReadWholeFile(int fd, const std::string& path, std::string* error);

// `bytes` as text, a leading UTF-8 byte-order mark dropped.
std::string TextWithoutByteOrderMark(std::vector<uint8_t> bytes);

}  // namespace engine::io
