// The host's native window under an EGL window surface.
//
// On Android it is an ANativeWindow: the surface keeps a reference to it for
// its whole life (the host may drop its own once the module has started),
// and the window's buffers must take the pixel format of the chosen EGL
// config before eglCreateWindowSurface. On other systems the window belongs
// to the host, which keeps it alive; its format needs no setting. Main thread.
#pragma once

namespace engine::render::gles {

class NativeWindowRef {
 public:
  // Holds `window` (not nullptr) until destroyed.
  explicit NativeWindowRef(void* window);
  ~NativeWindowRef();
  NativeWindowRef(const NativeWindowRef&) = delete;
  NativeWindowRef& operator=(const NativeWindowRef&) = delete;

  void* Get() const { return window_; }

  // Gives the window's buffers the format `nativeVisualId` (the config's
  // EGL_NATIVE_VISUAL_ID) at the window's own size. False, with an error line
  // naming the call and its result, when the window refuses it.
  bool SetBufferFormat(int nativeVisualId);

 private:
  void* window_;
};

}  // namespace engine::render::gles
