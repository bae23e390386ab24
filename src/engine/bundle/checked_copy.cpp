#include "checked_copy.h"

#include <sys/mman.h>
#include <unistd.h>

// The streaming hash state on the stack; header and library come as one package.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>

namespace engine::bundle {
namespace {

// Hashed, then copied while still in the cache.
constexpr size_t kPiece = size_t{64} << 10;
// Smaller buffers are faulted in as they are written.
constexpr size_t kMapAheadFrom = size_t{1} << 20;

// True when the page at `at` is in memory already.
bool Resident(uintptr_t at) {
  unsigned char in = 0;
  return ::mincore(reinterpret_cast<void*>(at), 1, &in) == 0 && (in & 1) != 0;
}

// Maps the whole pages inside [begin, begin + size) for writing without
// touching a byte (a hint: a kernel without it refuses, and the pages fault in
// as they are written). Memory the allocator hands out again is in place
// already and is left as it is: it is told by its first and last pages. The
// allocator's own bytes around the buffer are not touched.
void MapForWriting(const char* begin, size_t size) {
#ifdef MADV_POPULATE_WRITE
  if (size < kMapAheadFrom) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + size) & ~(page - 1);
  if (end <= first || (Resident(first) && Resident(end - page))) return;
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)size;
#endif
}

}  // namespace

bool AppendChecked(std::span<const uint8_t> stored, uint64_t checksum, bool verify, std::string& out) {
  out.clear();
  out.reserve(stored.size());
  MapForWriting(out.data(), stored.size());
  XXH64_state_t state;
  XXH64_reset(&state, 0);
  for (size_t at = 0; at < stored.size(); at += kPiece) {
    const std::span<const uint8_t> piece = stored.subspan(at, std::min(kPiece, stored.size() - at));
    if (verify) XXH64_update(&state, piece.data(), piece.size());
    out.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  }
  return !verify || XXH64_digest(&state) == checksum;
}

}  // namespace engine::bundle
