// The memory budget of decoded textures. A phone gives an app about 3 GB; a
// small compressed file can declare a texture of a gigabyte, so the decoded
// size is checked before any of it is decoded: from the bundle table's entry
// (a texture entry unpacks to a 12-byte header and its pixels, exactly), or
// from a picture's header.
//
// Two bounds: one texture, and all texture pixels held at once (every
// Texture2D alive). A texture over either is refused with an error line that
// names it, its decoded size and the budget; what refers to it (a material)
// goes on without it. Set on the main thread before loads start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/status.h"

namespace engine {

struct DecodeBudget {
  // Decoded bytes (width * height * 4) of one texture; 0: no bound.
  uint64_t perTextureBytes = uint64_t{64} << 20;
  // Decoded bytes of all textures held at once; 0: no bound.
  uint64_t totalBytes = uint64_t{1} << 30;
};

// The budget loads are held to (the defaults above unless the host changed it).
DecodeBudget& CurrentDecodeBudget();

// Pixel bytes of every texture alive. Any thread.
uint64_t DecodedTextureBytes();
// Kept by Texture2D as its pixels come and go.
void CountDecodedTextureBytes(int64_t change);

// The most bytes one texture may decode to now under `budget`: the bound of
// one texture, and what is left of the total. No bound: the largest value.
uint64_t DecodeBudgetRoom(const DecodeBudget& budget = CurrentDecodeBudget());

// Fine when the texture `name`, `bytes` once decoded, may be decoded under
// `budget` with what is held now; else fails saying why.
Status CheckDecodeBudget(std::string_view name, uint64_t bytes, const DecodeBudget& budget = CurrentDecodeBudget());

}  // namespace engine
