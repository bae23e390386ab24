#include "render/gles/native_window.h"

#include <string>

#include "engine/check.h"
#include "engine/log.h"

#ifdef __ANDROID__
#include <android/native_window.h>
#endif

namespace engine::render::gles {

#ifdef __ANDROID__

namespace {
ANativeWindow* Window(void* w) { return static_cast<ANativeWindow*>(w); }
}  // namespace

NativeWindowRef::NativeWindowRef(void* window) : window_(window) {
  TAVO_ASSERT(window != nullptr, "a native window to hold");
  ANativeWindow_acquire(Window(window_));
}

NativeWindowRef::~NativeWindowRef() { ANativeWindow_release(Window(window_)); }

bool NativeWindowRef::SetBufferFormat(int nativeVisualId) {
  // Width and height 0: the buffers follow the window's size.
  const int32_t result = ANativeWindow_setBuffersGeometry(Window(window_), 0, 0, nativeVisualId);
  if (result != 0) {
    Log::Error("EGL: ANativeWindow_setBuffersGeometry(format " + std::to_string(nativeVisualId) + ") failed (" +
               std::to_string(result) + ")");
    return false;
  }
  return true;
}

#else  // a desktop window system: the window is the host's, in any format

NativeWindowRef::NativeWindowRef(void* window) : window_(window) {
  TAVO_ASSERT(window != nullptr, "a native window to hold");
}

NativeWindowRef::~NativeWindowRef() = default;

bool NativeWindowRef::SetBufferFormat(int) { return true; }

#endif

}  // namespace engine::render::gles
