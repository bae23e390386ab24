// The JNI entry points: the native methods of com.tavo.avatar.TavoModule,
// mirroring the C API for a host that runs in a Java VM. The module's
// outgoing calls then go to the host's Java messenger class and face frames
// come through the registered Java proxy (frame/AppBridge.h).
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "android_context.h"
#include "avatar/FaceLifeSettings.h"
#include "download_cache_setting.h"
#include "engine/assets/decode_budget.h"
#include "engine/check.h"
#include "engine/guard.h"
#include "engine/java/jni.h"
#include "engine/log.h"
#include "engine/send_message.h"
#include "frame/AppBridge.h"
#include "module_instance.h"

namespace {

constexpr const char* kModuleClass = "com/tavo/avatar/TavoModule";

jboolean JNICALL Create(JNIEnv* env, jclass, jstring packagePath, jint width, jint height, jint renderer,
                        jboolean realtime, jstring messengerClass, jstring callbackInterface) {
  bool started = false;
  engine::Guard("TavoModule.create", [&] {
    // Renderer codes are 0 for Gles and 1 for Null. The check comes first, so with a code such as
    // 2 no window is taken and no Java name or backend is touched.
    TAVO_CHECK(renderer == 0 || renderer == 1, "TavoModule.create: unknown renderer " + std::to_string(renderer));
    tavo::bridge::InstanceSettings s;
    s.runtime.packagePath = engine::java::jni::ToUtf8(env, packagePath);
    s.runtime.width = width;
    s.runtime.height = height;
    s.runtime.realtime = realtime == JNI_TRUE;
    s.renderer = renderer == 0 ? engine::render::RendererKind::Gles : engine::render::RendererKind::Null;
    // An Android host's Surface (setAndroidContext); the renderer holds its own reference.
    const tavo::bridge::NativeWindowHandle window = tavo::bridge::TakeAndroidWindow();
    s.nativeWindow = window.get();
    // StartInstance makes the same test, but too late for this function: the two steps below
    // replace the Java names and the backend of the whole process. Testing here keeps a second
    // create from redirecting the calls of the module that already runs.
    TAVO_CHECK(!tavo::bridge::InstanceRunning(), "tavo: a module is already running in this process");
    tavo::AppBridge::SetJavaNames(engine::java::jni::ToUtf8(env, messengerClass),
                                  engine::java::jni::ToUtf8(env, callbackInterface));
    // The backend goes in before the start, so that Java calls made while the module starts can
    // already reach the VM.
    engine::java::SetBackend(engine::java::jni::MakeBackend());
    started = tavo::bridge::StartInstance(s);
    // A refused start takes the backend out again, which leaves the process as Destroy leaves it.
    if (!started) engine::java::SetBackend(nullptr);
  });
  return started ? JNI_TRUE : JNI_FALSE;
}

// The module stops while the backend is still installed, so calls to Java made during the stop
// have a way out. In the other order they would meet a null backend.
void JNICALL Destroy(JNIEnv*, jclass) {
  engine::Guard("TavoModule.destroy", [] {
    tavo::bridge::StopInstance();
    engine::java::SetBackend(nullptr);
  });
}

void JNICALL SendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
  engine::Guard("TavoModule.sendMessage", [&] {
    // The strings are checked before ToUtf8 reads them. Only null is refused; an empty string
    // passes and is handed on as it is.
    TAVO_CHECK(object != nullptr && method != nullptr && text != nullptr,
               "TavoModule.sendMessage: object, method and text are required");
    engine::SendMessage(engine::java::jni::ToUtf8(env, object), engine::java::jni::ToUtf8(env, method),
                        engine::java::jni::ToUtf8(env, text));
  });
}

// A frame asked for before create or after destroy does nothing, so the host's frame loop need not
// follow the module's state.
void JNICALL RunFrame(JNIEnv*, jclass) {
  engine::Guard("TavoModule.runFrame", [] {
    if (tavo::bridge::InstanceRunning()) tavo::bridge::RunInstanceFrame();
  });
}

// Takes coordinates from the top-left corner and hands them on unchanged. The phase number is
// translated and y is flipped in tavo::bridge::DeliverTouch.
void JNICALL DeliverTouch(JNIEnv*, jclass, jint fingerId, jint phase, jfloat x, jfloat y) {
  engine::Guard("TavoModule.deliverTouch", [&] {
    if (tavo::bridge::InstanceRunning()) tavo::bridge::DeliverTouch(fingerId, phase, x, y);
  });
}

// Needs no running module: the values are stored, and StartInstance applies them to its copy of
// the runtime settings. To count for a module, the call has to come before its create.
void JNICALL SetDownloadCache(JNIEnv* env, jclass, jstring folder, jlong maxBytes) {
  engine::Guard("TavoModule.setDownloadCache", [&] {
    // A null folder becomes the empty string and a size of 0 or less becomes 0. Without that test
    // the cast would turn -1 into the largest uint64_t.
    tavo::bridge::SetDownloadCacheSetting(folder != nullptr ? engine::java::jni::ToUtf8(env, folder) : "",
                                          maxBytes > 0 ? static_cast<uint64_t>(maxBytes) : 0);
  });
}

// The decode budget of textures (engine/assets/decode_budget.h); a value
// below 0 counts as 0, no bound.
void JNICALL SetTextureBudget(JNIEnv*, jclass, jlong perTextureBytes, jlong totalBytes) {
  engine::Guard("TavoModule.setTextureBudget", [&] {
    // The call is dropped without an error when no module runs, so a budget has to be set after a
    // successful create.
    if (!tavo::bridge::InstanceRunning()) return;
    // The clamp comes before the cast, because a negative jlong cast to uint64_t would become a
    // huge bound instead of 0.
    engine::CurrentDecodeBudget() = {static_cast<uint64_t>(std::max<jlong>(perTextureBytes, 0)),
                                     static_cast<uint64_t>(std::max<jlong>(totalBytes, 0))};
  });
}

// Living faces.
jboolean JNICALL SetFaceLife(JNIEnv*, jclass, jboolean smoothing, jboolean trackingLost, jint trackingTimeoutMs,
                             jboolean idleLife, jboolean speakingMouth) {
  // Turns true only as the last step of the body, so the Java caller gets false when no module
  // runs and the settings stay as they were.
  bool set = false;
  engine::Guard("TavoModule.setFaceLife", [&] {
    if (!tavo::bridge::InstanceRunning()) return;
    TAVO_CHECK(trackingTimeoutMs >= 1 && trackingTimeoutMs <= 10000,
               "TavoModule.setFaceLife: the tracking timeout must be 1 to 10000 ms");
    tavo::FaceLifeSettings s;
    s.smoothing = smoothing == JNI_TRUE;
    s.trackingLost = trackingLost == JNI_TRUE;
    // Java passes whole milliseconds and the settings hold seconds: 1500 becomes 1.5. The accepted
    // range is therefore 0.001 to 10 seconds.
    s.trackingTimeout = static_cast<float>(trackingTimeoutMs) / 1000.0f;
    s.idleLife = idleLife == JNI_TRUE;
    s.speakingMouth = speakingMouth == JNI_TRUE;
    tavo::FaceLife::SetSettings(s);
    set = true;
  });
  return set ? JNI_TRUE : JNI_FALSE;
}

}  // namespace

// Binds the native methods when the VM loads the library. JNI_ERR makes the load itself fail, so
// it is kept for a VM without JNI 1.6 and for a failed registration; a missing Java class is no
// error.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  jclass module = env->FindClass(kModuleClass);
  if (module == nullptr) {
    // Loaded without the module's Java classes: the C API still works.
    engine::java::jni::CheckException(env, "FindClass(com.tavo.avatar.TavoModule)");
    return JNI_VERSION_1_6;
  }
  // Each signature must match both the Java declaration and the C++ parameters after the first
  // two. For nativeCreate, IIIZ between the strings stands for width, height, renderer and
  // realtime. The casts drop const because some jni.h versions declare these fields as char*.
  const JNINativeMethod methods[] = {
      {const_cast<char*>("nativeCreate"),
       const_cast<char*>("(Ljava/lang/String;IIIZLjava/lang/String;Ljava/lang/String;)Z"),
       reinterpret_cast<void*>(&Create)},
      {const_cast<char*>("nativeDestroy"), const_cast<char*>("()V"), reinterpret_cast<void*>(&Destroy)},
      {const_cast<char*>("nativeSendMessage"),
       const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
       reinterpret_cast<void*>(&SendMessage)},
      {const_cast<char*>("nativeRunFrame"), const_cast<char*>("()V"), reinterpret_cast<void*>(&RunFrame)},
      {const_cast<char*>("nativeDeliverTouch"), const_cast<char*>("(IIFF)V"), reinterpret_cast<void*>(&DeliverTouch)},
      {const_cast<char*>("nativeSetDownloadCache"), const_cast<char*>("(Ljava/lang/String;J)V"),
       reinterpret_cast<void*>(&SetDownloadCache)},
      {const_cast<char*>("nativeSetTextureBudget"), const_cast<char*>("(JJ)V"),
       reinterpret_cast<void*>(&SetTextureBudget)},
      {const_cast<char*>("nativeSetFaceLife"), const_cast<char*>("(ZZIZZ)Z"), reinterpret_cast<void*>(&SetFaceLife)},
  };
  env->RegisterNatives(module, methods, sizeof(methods) / sizeof(methods[0]));
  // A name or signature that the class does not declare leaves a NoSuchMethodError pending.
  // Failing here shows the mismatch at load time instead of at the first call.
  if (engine::java::jni::CheckException(env, "RegisterNatives(com.tavo.avatar.TavoModule)")) return JNI_ERR;
  engine::java::jni::Init(vm, env, module);
  // Init uses the class reference, so it is released only afterwards.
  env->DeleteLocalRef(module);
  return JNI_VERSION_1_6;
}
