// Shared by the JNI files: the classes and methods looked up once at Init.
#pragma once

#include <jni.h>

namespace engine::java::jni::internal {

struct Refs {
  JavaVM* vm = nullptr;
  jobject loader = nullptr;          // the app's class loader (global)
  jmethodID loadClass = nullptr;     // ClassLoader.loadClass(String)
  jclass stringClass = nullptr;      // java.lang.String (global)
  jclass floatArrayClass = nullptr;  // float[] (global)
  jclass classClass = nullptr;       // java.lang.Class (global)
  jmethodID getClassLoader = nullptr;
  jclass proxyClass = nullptr;  // java.lang.reflect.Proxy (global)
  jmethodID newProxyInstance = nullptr;
  jclass nativeProxyClass = nullptr;  // com.tavo.engine.NativeProxy (global)
  jmethodID nativeProxyInit = nullptr;
};

// Filled by Init on a Java thread, read-only afterwards.
const Refs& Get();

// Registers the native method of the NativeProxy class.
bool RegisterProxyNatives(JNIEnv* env, jclass nativeProxyClass);

}  // namespace engine::java::jni::internal
