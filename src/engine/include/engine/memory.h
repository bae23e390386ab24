// Giving freed memory back to the system.
//
// The allocator keeps memory that objects gave back for later use, so the
// process's resident size stays at its highest point after a big scene is
// released. ReclaimMemory hands the free part back (glibc's malloc_trim; a
// no-op elsewhere). It costs a pass over the heap: call it where a lot was
// just released (a scene left), not every frame. Any thread.
#pragma once

namespace engine {

void ReclaimMemory();

}  // namespace engine
