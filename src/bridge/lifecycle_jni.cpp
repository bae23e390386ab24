// The lifecycle methods of com.tavo.avatar.TavoModule (pause, resume,
// setSurface, surfaceLost, trimMemory, setMaxFrameStep), found by the VM
// under their JNI names. On Android setSurface takes the host's
// android.view.Surface; a desktop build renders headless and refuses a
// non-null surface with an error line.
#include <jni.h>


#include "android_context.h"
#include "engine/application.h"
#include "engine/check.h"
#include "engine/guard.h"
#include "frame/ModuleLifecycle.h"
#include "module_instance.h"

#ifdef __ANDROID__
#include <android/native_window_jni.h>
#endif

namespace {

// The bridge's guard around a lifecycle call, which reaches a running module only.
template <class F>
void WhenRunning(const char* function, F&& f) {
  engine::Guard(function, [&] {
    if (tavo::bridge::InstanceRunning()) f();
  });
}

bool SetSurface(JNIEnv* env, jobject surface, jint width, jint height) {
  if (surface == nullptr) return tavo::ModuleLifecycle::SetSurface(nullptr, width, height);
#ifdef __ANDROID__
  // The renderer takes its own reference to the window; this one goes here.
  const tavo::bridge::NativeWindowHandle window(ANativeWindow_fromSurface(env, surface));
  if (!window) return engine::Fail("TavoModule.setSurface: the Surface has no native window (released?)");
  return tavo::ModuleLifecycle::SetSurface(window.get(), width, height);
#else
  (void)env;
  return engine::Fail("TavoModule.setSurface: an Android Surface; this build renders headless (pass null)");
#endif
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativePause(JNIEnv*, jclass) {
  WhenRunning("TavoModule.pause", [] { tavo::ModuleLifecycle::Pause(); });
}

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeResume(JNIEnv*, jclass) {
  WhenRunning("TavoModule.resume", [] { tavo::ModuleLifecycle::Resume(); });
}

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeSetMaxFrameStep(JNIEnv*, jclass, jdouble seconds) {
  WhenRunning("TavoModule.setMaxFrameStep", [seconds] { engine::Application::SetMaxDeltaTime(seconds); });
}

JNIEXPORT jboolean JNICALL Java_com_tavo_avatar_TavoModule_nativeSetSurface(JNIEnv* env, jclass, jobject surface,
                                                                            jint width, jint height) {
  bool ok = false;
  WhenRunning("TavoModule.setSurface", [&] { ok = SetSurface(env, surface, width, height); });
  return ok ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeSurfaceLost(JNIEnv*, jclass) {
  WhenRunning("TavoModule.surfaceLost", [] { tavo::ModuleLifecycle::SurfaceLost(); });
}

JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeTrimMemory(JNIEnv*, jclass, jint level) {
  WhenRunning("TavoModule.trimMemory", [level] { tavo::ModuleLifecycle::TrimMemory(level); });
}

}  // extern "C"
