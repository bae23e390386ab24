// Giving freed memory back to the system.
//
// The allocator keeps memory that objects gave back for later use, so the
// process's resident size stays at its highest point after a big scene is
// released. ReclaimMemory asks for the free part to be handed back (glibc's
// malloc_trim; a no-op elsewhere). Much of what a release frees goes only when
// the frame's destroyed objects are freed, after everything else the frame
// ran, so the trim runs at the end of the next frame; requests until then
// share one trim. It costs a pass over the heap: ask where a lot was just
// released (a scene left, bundles closed), not every frame. Main thread.
#pragma once

namespace engine {

void ReclaimMemory();
// Hands the free part back at once: for a host giving memory back while no
// frames run (the app in the background).
void ReclaimMemoryNow();

}  // namespace engine
