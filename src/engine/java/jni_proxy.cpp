// The native side of com.tavo.engine.NativeProxy: its invocation handler
// forwards each interface call here, on the Java thread that made it.
#include <string>
#include <vector>

#include "engine/java/jni.h"
#include "engine/java/proxy.h"
#include "engine/guard.h"
#include "engine/log.h"
#include "jni_internal.h"

namespace engine::java::jni {
namespace {

Value Convert(JNIEnv* env, jobject arg, std::string_view method) {
  const internal::Refs& r = internal::Get();
  if (arg == nullptr) return std::monostate{};
  if (env->IsInstanceOf(arg, r.stringClass)) return ToUtf8(env, static_cast<jstring>(arg));
  if (env->IsInstanceOf(arg, r.floatArrayClass)) {
    auto array = static_cast<jfloatArray>(arg);
    std::vector<float> values(static_cast<size_t>(env->GetArrayLength(array)));
    env->GetFloatArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    if (CheckException(env, "GetFloatArrayRegion")) return std::monostate{};
    return values;
  }
  Log::Warning("proxy call " + std::string(method) + ": an argument of a type the bridge does not convert");
  return std::monostate{};
}

void JNICALL NativeInvoke(JNIEnv* env, jclass, jlong id, jstring jmethod, jobjectArray jargs) {
  const auto invoke = [&] {
    const std::string method = ToUtf8(env, jmethod);
    std::vector<Value> args;
    const jsize count = jargs == nullptr ? 0 : env->GetArrayLength(jargs);
    args.reserve(static_cast<size_t>(count));
    for (jsize i = 0; i < count; ++i) {
      jobject arg = env->GetObjectArrayElement(jargs, i);
      if (CheckException(env, "GetObjectArrayElement")) return;
      args.push_back(Convert(env, arg, method));
      if (arg != nullptr) env->DeleteLocalRef(arg);
    }
    InvokeProxy(static_cast<uint64_t>(id), method, args);
  };
  GuardReport(invoke, [](const char* what) { Log::Error(CaughtLine("proxy call failed", what, ": ", "")); });
}

}  // namespace

namespace internal {

bool RegisterProxyNatives(JNIEnv* env, jclass nativeProxyClass) {
  const JNINativeMethod methods[] = {
      {const_cast<char*>("nativeInvoke"), const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)V"),
       reinterpret_cast<void*>(&NativeInvoke)},
  };
  env->RegisterNatives(nativeProxyClass, methods, 1);
  return !CheckException(env, "RegisterNatives(NativeProxy)");
}

}  // namespace internal
}  // namespace engine::java::jni
