// TavoModule.setAndroidContext(assetManager, surface): found by the VM under
// its JNI name. The NDK conversions (AAssetManager_fromJava,
// ANativeWindow_fromSurface) exist on Android only; a desktop build refuses
// the call with an error line, since a desktop package is a folder and a
// desktop host renders headless.
#include <jni.h>

#include <string>

#include "android_context.h"
#include "engine/check.h"
#include "engine/guard.h"
#include "engine/io/package_assets.h"
#include "engine/log.h"

#ifdef __ANDROID__
#include <android/asset_manager_jni.h>
#include <android/native_window.h>
#include <android/native_window_jni.h>
#endif

namespace tavo::bridge {
namespace {

// Set on the main thread before create, taken by create.
void* g_pendingWindow = nullptr;

}  // namespace

void NativeWindowRelease::operator()(void* window) const {
#ifdef __ANDROID__
  if (window != nullptr) ANativeWindow_release(static_cast<ANativeWindow*>(window));
#else
  (void)window;
#endif
}

NativeWindowHandle TakeAndroidWindow() {
  void* window = g_pendingWindow;
  g_pendingWindow = nullptr;
  return NativeWindowHandle(window);
}

namespace {

void SetAndroidContext(JNIEnv* env, jobject assetManager, jobject surface) {
#ifdef __ANDROID__
  if (assetManager != nullptr) {
    // The native asset manager lives as long as its Java object: hold that
    // for the rest of the process (workers may still read through an earlier
    // reader, so none is ever let go).
    jobject held = env->NewGlobalRef(assetManager);
    auto reader = engine::io::MakeAssetManagerReader(AAssetManager_fromJava(env, held));
    TAVO_CHECK(reader, "TavoModule.setAndroidContext: " + reader.Error());
    engine::io::SetPackageAssets(std::move(*reader));
  }
  NativeWindowHandle previous(g_pendingWindow);
  g_pendingWindow = surface != nullptr ? ANativeWindow_fromSurface(env, surface) : nullptr;
  if (surface != nullptr && g_pendingWindow == nullptr) {
    engine::Log::Error("TavoModule.setAndroidContext: the Surface has no native window (released?)");
  }
#else
  (void)env;
  if (assetManager != nullptr || surface != nullptr) {
    engine::Log::Error(
        "TavoModule.setAndroidContext: an Android call; this build reads app packages that are folders and "
        "renders headless");
  }
#endif
}

}  // namespace
}  // namespace tavo::bridge

extern "C" JNIEXPORT void JNICALL Java_com_tavo_avatar_TavoModule_nativeSetAndroidContext(JNIEnv* env, jclass,
                                                                                        jobject assetManager,
                                                                                        jobject surface) {
  engine::Guard("TavoModule.setAndroidContext",
                [&] { tavo::bridge::SetAndroidContext(env, assetManager, surface); });
}
