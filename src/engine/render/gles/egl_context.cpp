#include "render/gles/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <string>

#include "engine/check.h"
#include "engine/log.h"

namespace engine::render::gles {
namespace {

std::string ErrorName(EGLint code) {
  switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(code));
      return buf;
    }
  }
}

std::string EglFailure(const char* call, EGLint code = eglGetError()) {
  return std::string("EGL: ") + call + " failed (" + ErrorName(code) +
         "); no OpenGL ES 3.0 renderer, use the null renderer (--render none)";
}

// The surfaceless platform needs no window system; older drivers only offer
// the default display, which works with a pbuffer too.
EGLDisplay HeadlessDisplay() {
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  const char* client_ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  const bool has_surfaceless =
      client_ext != nullptr && std::string(client_ext).find("EGL_MESA_platform_surfaceless") !=
                                   std::string::npos;
  if (get_platform_display != nullptr && has_surfaceless) {
    EGLDisplay d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY) return d;
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

std::unique_ptr<EglContext> EglContext::CreateHeadless(int width, int height) {
  std::unique_ptr<EglContext> c(new EglContext());
  if (!c->Open(true, nullptr, width < 1 ? 1 : width, height < 1 ? 1 : height)) return nullptr;
  return c;
}

std::unique_ptr<EglContext> EglContext::CreateForWindow(void* nativeWindow) {
  if (nativeWindow == nullptr) return FailWith(nullptr, "EGL: no native window given for the window surface");
  std::unique_ptr<EglContext> c(new EglContext());
  if (!c->Open(false, nativeWindow, 0, 0)) return nullptr;
  return c;
}

bool EglContext::Open(bool headless, void* nativeWindow, int width, int height) {
  headless_ = headless;
  EGLDisplay display = headless ? HeadlessDisplay() : eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) return Fail(EglFailure("eglGetDisplay"));
  EGLint major = 0;
  EGLint minor = 0;
  if (eglInitialize(display, &major, &minor) != EGL_TRUE) return Fail(EglFailure("eglInitialize"));
  display_ = display;
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) return Fail(EglFailure("eglBindAPI"));
  // Surfaces of both kinds where the display offers them: a window app
  // without its window draws off-screen into a pbuffer of the same context.
  const auto choose = [&](EGLint surfaceBits, EGLConfig& out) {
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE, surfaceBits,
                                     EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                     EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                     EGL_NONE};
    EGLint count = 0;
    return eglChooseConfig(display, config_attribs, &out, 1, &count) == EGL_TRUE && count >= 1;
  };
  EGLConfig config = nullptr;
  if (!choose(EGL_PBUFFER_BIT | EGL_WINDOW_BIT, config) &&
      !choose(headless ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT, config)) {
    return Fail(EglFailure("eglChooseConfig (RGBA8, depth 24, OpenGL ES 3)"));
  }
  config_ = config;
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                    EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
  if (context == EGL_NO_CONTEXT) return Fail(EglFailure("eglCreateContext (OpenGL ES 3.0)"));
  context_ = context;
  if (!MakeSurface(headless, nativeWindow, width, height)) return false;
  has_surface_ = true;
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  renderer_name_ = r != nullptr ? r : "";
  version_text_ = v != nullptr ? v : "";
  return true;
}

bool EglContext::MakeSurface(bool headless, void* nativeWindow, int width, int height) {
  EGLDisplay display = display_;
  EGLConfig config = config_;
  EGLSurface surface = EGL_NO_SURFACE;
  if (headless) {
    const EGLint pbuffer_attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbuffer_attribs);
    if (surface == EGL_NO_SURFACE) return Fail(EglFailure("eglCreatePbufferSurface"));
  } else {
    auto window = std::make_unique<NativeWindowRef>(nativeWindow);
    EGLint visualId = 0;
    if (eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visualId) != EGL_TRUE) {
      return Fail(EglFailure("eglGetConfigAttrib (EGL_NATIVE_VISUAL_ID)"));
    }
    if (!window->SetBufferFormat(visualId)) return false;
    surface = eglCreateWindowSurface(display, config, reinterpret_cast<EGLNativeWindowType>(window->Get()),
                                     nullptr);
    if (surface == EGL_NO_SURFACE) return Fail(EglFailure("eglCreateWindowSurface"));
    window_ = std::move(window);
  }
  surface_ = surface;
  headless_ = headless;
  if (eglMakeCurrent(display, surface, surface, context_) != EGL_TRUE) {
    const EGLint code = eglGetError();
    if (code == EGL_CONTEXT_LOST) {
      lost_ = true;  // the owner makes a new context; nothing failed for good
    } else {
      Fail(EglFailure("eglMakeCurrent", code));
    }
    return false;
  }
  return true;
}

void EglContext::DestroySurface() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_ != nullptr) eglDestroySurface(display_, surface_);
  surface_ = nullptr;
  window_.reset();  // after the surface that drew to it
  has_surface_ = false;
}

bool EglContext::ReplaceWithHeadless(int width, int height) {
  if (lost_) return false;
  DestroySurface();
  has_surface_ = MakeSurface(true, nullptr, width < 1 ? 1 : width, height < 1 ? 1 : height);
  return has_surface_;
}

bool EglContext::ReplaceWithWindow(void* nativeWindow) {
  if (nativeWindow == nullptr) return Fail("EGL: no native window given for the window surface");
  if (lost_) return false;
  // The new window may be the old one: hold it while the old surface goes.
  NativeWindowRef keep(nativeWindow);
  DestroySurface();
  has_surface_ = MakeSurface(false, nativeWindow, 0, 0);
  return has_surface_;
}

void EglContext::DropSurface() {
  DestroySurface();
  if (!lost_) MakeSurface(true, nullptr, 1, 1);
}

void EglContext::Release() { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

void EglContext::LoseContext() {
  Release();
  if (context_ != nullptr) eglDestroyContext(display_, context_);
  context_ = nullptr;
  lost_ = true;
}

void EglContext::CheckLost() {
  if (eglGetError() == EGL_CONTEXT_LOST) lost_ = true;
}

EglContext::~EglContext() {
  if (display_ == nullptr) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_ != nullptr) eglDestroySurface(display_, surface_);
  if (context_ != nullptr) eglDestroyContext(display_, context_);
  window_.reset();  // after the surface that drew to it
  // The display stays initialised: EGL displays are process-wide and another
  // context (a later renderer) may still use it.
}

void EglContext::SwapBuffers() {
  if (!headless_ && has_surface_ && eglSwapBuffers(display_, surface_) != EGL_TRUE) CheckLost();
}

int EglContext::SurfaceWidth() const {
  EGLint w = 0;
  eglQuerySurface(display_, surface_, EGL_WIDTH, &w);
  return w;
}

int EglContext::SurfaceHeight() const {
  EGLint h = 0;
  eglQuerySurface(display_, surface_, EGL_HEIGHT, &h);
  return h;
}

}  // namespace engine::render::gles
