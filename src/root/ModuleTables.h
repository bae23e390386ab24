// The tables through which the module's lower layers reach the managers
// above them, filled by the root: the frame services of the main loop, the
// face-data sinks by scene, the scene managers' calls of the scene switcher,
// and the sink of the avatars' skin shader (docs/ARCHITECTURE.md).
//
// Thread contract: filled once, on the main thread, before the first scene
// loads (RegisterBuiltInScenes calls it) and so before the host's face thread
// is given its callback; later calls change nothing. No table changes after
// that, so the host's thread reads the face sinks without a lock.
#pragma once

namespace tavo {

void FillModuleTables();

}  // namespace tavo
