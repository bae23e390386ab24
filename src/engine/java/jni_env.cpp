#include <atomic>
#include <string>

#include "engine/check.h"
#include "engine/java/jni.h"
#include "engine/java/utf16.h"
#include "engine/log.h"
#include "jni_internal.h"

namespace engine::java::jni {
namespace {

internal::Refs g_refs;
std::atomic<bool> g_ready{false};

// Detaches, when its thread exits, a thread that Env() attached.
struct Detacher {
  JavaVM* vm = nullptr;
  ~Detacher() {
    if (vm != nullptr) vm->DetachCurrentThread();
  }
};

jint AttachAsDaemon(JavaVM* vm, JNIEnv** env, JavaVMAttachArgs* args) {
#ifdef __ANDROID__
  return vm->AttachCurrentThreadAsDaemon(env, args);
#else
  return vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(env), args);
#endif
}

jclass GlobalClass(JNIEnv* env, jclass local) {
  if (local == nullptr) return nullptr;
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

}  // namespace

namespace internal {
const Refs& Get() { return g_refs; }
}  // namespace internal

bool Init(JavaVM* vm, JNIEnv* env, jclass anchor) {
  if (g_ready.load()) return true;
  internal::Refs r;
  r.vm = vm;
  LocalFrame frame(env, 16);
  r.classClass = GlobalClass(env, env->FindClass("java/lang/Class"));
  r.stringClass = GlobalClass(env, env->FindClass("java/lang/String"));
  r.floatArrayClass = GlobalClass(env, env->FindClass("[F"));
  r.proxyClass = GlobalClass(env, env->FindClass("java/lang/reflect/Proxy"));
  jclass loaderClass = env->FindClass("java/lang/ClassLoader");
  if (CheckException(env, "JNI start-up") || r.classClass == nullptr || loaderClass == nullptr) return false;
  r.getClassLoader = env->GetMethodID(r.classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
  r.loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
  r.newProxyInstance = env->GetStaticMethodID(
      r.proxyClass, "newProxyInstance",
      "(Ljava/lang/ClassLoader;[Ljava/lang/Class;Ljava/lang/reflect/InvocationHandler;)Ljava/lang/Object;");
  if (CheckException(env, "JNI start-up")) return false;
  jobject loader = env->CallObjectMethod(anchor, r.getClassLoader);
  if (CheckException(env, "Class.getClassLoader") || loader == nullptr) {
    return Fail("JNI: the module's Java classes have no class loader");
  }
  r.loader = env->NewGlobalRef(loader);
  g_refs = r;  // FindClass below needs the loader

  jclass nativeProxy = FindClass(env, kNativeProxyClass);
  if (nativeProxy == nullptr) return false;
  g_refs.nativeProxyClass = GlobalClass(env, nativeProxy);
  g_refs.nativeProxyInit = env->GetMethodID(g_refs.nativeProxyClass, "<init>", "(J)V");
  if (CheckException(env, "NativeProxy.<init>")) return false;
  if (!internal::RegisterProxyNatives(env, g_refs.nativeProxyClass)) return false;
  g_ready.store(true);
  return true;
}

bool Ready() { return g_ready.load(); }

JNIEnv* Env() {
  JavaVM* vm = g_refs.vm;
  if (!g_ready.load() || vm == nullptr) return FailWith(nullptr, "JNI: no Java VM");
  JNIEnv* env = nullptr;
  const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (got == JNI_OK) return env;
  if (got != JNI_EDETACHED) return FailWith(nullptr, "JNI: GetEnv failed with " + std::to_string(got));
  JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("tavo native"), nullptr};
  if (AttachAsDaemon(vm, &env, &args) != JNI_OK) {
    return FailWith(nullptr, "JNI: cannot attach the thread to the Java VM");
  }
  thread_local Detacher detacher;
  detacher.vm = vm;
  return env;
}

bool CheckException(JNIEnv* env, std::string_view where) {
  if (!env->ExceptionCheck()) return false;
  jthrowable thrown = env->ExceptionOccurred();
  env->ExceptionClear();
  std::string text = "(no description)";
  if (thrown != nullptr) {
    jclass cls = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
    if (toString != nullptr) {
      auto s = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
      } else if (s != nullptr) {
        text = ToUtf8(env, s);
        env->DeleteLocalRef(s);
      }
    } else {
      env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(thrown);
  }
  Log::Error("Java exception in " + std::string(where) + ": " + text);
  return true;
}

jclass FindClass(JNIEnv* env, std::string_view name) {
  if (g_refs.loader == nullptr) return FailWith(nullptr, "JNI: no class loader to find " + std::string(name));
  jstring jname = NewString(env, name);
  if (jname == nullptr) return nullptr;
  jobject cls = env->CallObjectMethod(g_refs.loader, g_refs.loadClass, jname);
  env->DeleteLocalRef(jname);
  if (CheckException(env, "ClassLoader.loadClass(" + std::string(name) + ")")) return nullptr;
  return static_cast<jclass>(cls);
}

jstring NewString(JNIEnv* env, std::string_view utf8) {
  const std::u16string utf16 = Utf8ToUtf16(utf8);
  static_assert(sizeof(jchar) == sizeof(char16_t));
  jstring s = env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
  if (CheckException(env, "NewString")) return nullptr;
  return s;
}

std::string ToUtf8(JNIEnv* env, jstring text) {
  if (text == nullptr) return {};
  const jsize length = env->GetStringLength(text);
  std::u16string utf16(static_cast<size_t>(length), u'\0');
  env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(utf16.data()));
  if (CheckException(env, "GetStringRegion")) return {};
  return Utf16ToUtf8(utf16);
}

LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env), ok_(env->PushLocalFrame(capacity) == JNI_OK) {
  if (!ok_) CheckException(env, "PushLocalFrame");
}

LocalFrame::~LocalFrame() {
  if (ok_) env_->PopLocalFrame(nullptr);
}

}  // namespace engine::java::jni
