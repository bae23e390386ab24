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
// Blocks of 256 KiB and more (decoded pictures, file contents, bundle
// entries) are each mapped apart and unmapped when freed. Left alone, glibc
// raises that bound to the largest block freed so far (up to 32 MiB) and
// serves later large blocks from its heaps, where the pictures a load frees
// after their upload stay resident. A frame's own blocks are smaller: they
// stay in the heap and cost no mapping. Once, at start-up (a no-op
// elsewhere).
void MapLargeBlocksApart();
// Hands the free part back at once: for a host giving memory back while no
// frames run (the app in the background).
void ReclaimMemoryNow();

}  // namespace engine
