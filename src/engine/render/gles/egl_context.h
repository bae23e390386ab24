// An EGL display, an OpenGL ES 3.0 context and the surface it draws to.
//
// Two kinds of surface behind one type: a headless pbuffer (desktop, CI; Mesa's
// surfaceless platform runs it on llvmpipe without a GPU) and a window surface
// made from the host's native window (ANativeWindow* on Android). Creation
// fails with an error line naming the EGL call and its error code, and gives
// back nothing; the caller then falls back to the null renderer.
// Main thread only; the context is current on the thread that created it.
#pragma once

#include <memory>
#include <string>

#include "render/gles/native_window.h"

namespace engine::render::gles {

class EglContext {
 public:
  // A pbuffer of width x height (each at least 1).
  static std::unique_ptr<EglContext> CreateHeadless(int width, int height);
  // A window surface for `nativeWindow`; nullptr is refused with an error line.
  static std::unique_ptr<EglContext> CreateForWindow(void* nativeWindow);

  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  // Presents the surface (a no-op for a pbuffer and without a surface).
  void SwapBuffers();

  // The app's lifecycle. The context stays while surfaces come and go; each
  // call leaves the context current. False, with an error line, when the new
  // surface cannot be made (the context then has none).
  // A new pbuffer of width x height in place of the current surface.
  bool ReplaceWithHeadless(int width, int height);
  // A window surface for `nativeWindow` (not nullptr) in place of the current one.
  bool ReplaceWithWindow(void* nativeWindow);
  // No surface: the context is current on a 1 x 1 pbuffer (drawing goes
  // nowhere; off-screen targets still work).
  void DropSurface();
  bool HasSurface() const { return has_surface_; }
  // Makes no context current on this thread (before GPU objects of a lost
  // context are let go: their deletes then reach no context).
  void Release();
  // Destroys the context as a driver does when it loses it; Lost() is true
  // from then on. Tests and hosts that simulate a loss.
  void LoseContext();
  // EGL_CONTEXT_LOST came back from an EGL call, or LoseContext ran: every
  // GPU object of this context is gone, and a new EglContext is needed.
  bool Lost() const { return lost_; }
  // The window under the current surface (nullptr: headless or none).
  void* Window() const { return window_ ? window_->Get() : nullptr; }
  // The surface size in pixels, as EGL reports it (a window may be resized by the host).
  int SurfaceWidth() const;
  int SurfaceHeight() const;
  bool IsHeadless() const { return headless_; }
  // GL_RENDERER and GL_VERSION, for the start-up log line.
  const std::string& RendererName() const { return renderer_name_; }
  const std::string& VersionText() const { return version_text_; }

 private:
  EglContext() = default;
  bool Open(bool headless, void* nativeWindow, int width, int height);
  // Creates the surface of the kind asked for and makes the context current on it.
  bool MakeSurface(bool headless, void* nativeWindow, int width, int height);
  void DestroySurface();
  // Notes EGL_CONTEXT_LOST when the last EGL call failed with it.
  void CheckLost();

  void* display_ = nullptr;
  void* config_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  // The window under a window surface, held as long as the surface.
  std::unique_ptr<NativeWindowRef> window_;
  bool headless_ = true;
  bool has_surface_ = false;
  bool lost_ = false;
  std::string renderer_name_;
  std::string version_text_;
};

}  // namespace engine::render::gles
