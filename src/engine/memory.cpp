#include "engine/memory.h"

#include <optional>

#include "engine/application.h"
#include "engine/player_loop.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {
namespace {

// The frame of the oldest request not yet served.
std::optional<int32_t> g_requested;

void TrimAfterTheRequestsFrame() {
  if (!g_requested || Application::FrameCount() <= *g_requested) return;
  g_requested.reset();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

void ReclaimMemory() {
  static const int hook = PlayerLoop::AddEndOfFrameHook(TrimAfterTheRequestsFrame);
  (void)hook;
  if (!g_requested) g_requested = Application::FrameCount();
}

void MapLargeBlocksApart() {
#if defined(__GLIBC__)
  // Setting the bound at all turns its raising off.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void ReclaimMemoryNow() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace engine
