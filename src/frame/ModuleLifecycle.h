// The app's lifecycle as the host reports it: going to the background and
// back, surfaces that come, change size and go, a lost GPU context, and the
// system asking for memory. Main thread (the one that runs the frames).
#pragma once

namespace tavo::ModuleLifecycle {

// Android's ComponentCallbacks2 levels: from TRIM_MEMORY_BACKGROUND on, the
// app is not seen and gives back what it can read again.
constexpr int kTrimBackground = 40;

// The app went to the background / came back. While paused the host runs no
// frames (a frame asked for meanwhile does nothing); host messages and face
// frames that arrive wait for the next frame, and the clock leaves the paused
// time out.
void Pause();
void Resume();
bool Paused();

// A new or resized surface: the host's native window, or with nullptr a
// headless one of width x height. Render targets, camera aspect, UI layout
// and touch mapping follow the new size from the next frame; nothing is
// loaded again. False, with an error line, when no surface could be made.
bool SetSurface(void* nativeWindow, int width, int height);
// The surface is gone: frames still run, nothing is drawn.
void SurfaceLost();
// Loses the GPU context as a driver would; the next frame draws with a new
// one, every GPU object made again from what the module holds.
void ContextLost();
// Gives memory back at `level` (ComponentCallbacks2): from kTrimBackground
// on, the CPU pixels of textures that their bundle files hold too (read again
// when next needed), the free part of the heap, and with no surface every GPU
// object (each is made again when drawn).
void TrimMemory(int level);

}  // namespace tavo::ModuleLifecycle
