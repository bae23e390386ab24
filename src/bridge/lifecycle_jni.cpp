// The lifecycle methods of com.tavo.avatar.TavoModule (pause, resume,
// setSurface, surfaceLost, trimMemory, setMaxFrameStep), found by the VM
// under their JNI names. On Android setSurface takes the host's
// android.view.Surface; a desktop build renders headless and refuses a
// non-null surface with an error line.
#include <jni.h>

#include <exception>
#include <string>

#include "android_context.h"
#include "engine/application.h"
#include "engine/log.h"
#include "frame/ModuleLifecycle.h"
#include "module_instance.h"

#ifdef __ANDROID__
#include <android/native_window_jni.h>
#endif

namespace {

// The last catch: no exception crosses into the VM.
template <class F>
void Guard(const char* function, F&& f) {
  try {
    if (tavo::bridge::InstanceRunning()) f();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string(function) + ": " + e.what());
  } catch (...) {
    engine::Log::Error(std::string(function) + ": unknown error");
  }
}

bool SetSurface(JNIEnv* env, jobject surface, jint width, jint height) {
  if (surface == nullptr) return tavo::ModuleLifecycle::SetSurface(nullptr, width, height);
#ifdef __ANDROID__
  // The renderer takes its own reference to the window; this one goes here.
  const tavo::bridge::NativeWindowHandle window(ANativeWindow_fromSurface(env, surface));
  if (!window) {
    engine::Log::Error("TavoModule.setSurface: the Surface has no native window (released?)");
    return false;
  }
  return tavo::ModuleLifecycle::SetSurface(window.get(), width, height);
#else
  (void)env;
  engine::Log::Error("TavoModule.setSurface: an Android Surface; this build renders headless (pass null)");
  return false;
#endif
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativePause(JNIEnv*, jclass) {
  Guard("TavoModule.pause", [] { tavo::ModuleLifecycle::Pause(); });
}

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeResume(JNIEnv*, jclass) {
  Guard("TavoModule.resume", [] { tavo::ModuleLifecycle::Resume(); });
}

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeSetMaxFrameStep(JNIEnv*, jclass, jdouble seconds) {
  Guard("TavoModule.setMaxFrameStep", [seconds] { engine::Application::SetMaxDeltaTime(seconds); });
}

JNIEXPORT jboolean JNICALL Java_com_tavo_avatar_TavoModule_nativeSetSurface(JNIEnv* env, jclass, jobject surface,
                                                                            jint width, jint height) {
  bool ok = false;
  Guard("TavoModule.setSurface", [&] { ok = SetSurface(env, surface, width, height); });
  return ok ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeSurfaceLost(JNIEnv*, jclass) {
  Guard("TavoModule.surfaceLost", [] { tavo::ModuleLifecycle::SurfaceLost(); });
}

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeTrimMemory(JNIEnv*, jclass, jint level) {
  Guard("TavoModule.trimMemory", [level] { tavo::ModuleLifecycle::TrimMemory(level); });
}

}  // extern "C"
