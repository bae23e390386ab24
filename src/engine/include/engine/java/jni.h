// JNI: the Java VM that hosts the module, threads attached to it, class
// lookup from any thread, strings, exceptions, and the JNI backend for static
// calls and proxies (interop.h, proxy.h).
//
// Rules every JNI call here follows: a pending Java exception is checked
// after each call that can raise one, logged with the method's name and
// cleared (a pending exception left behind aborts the VM later); local
// references made during an operation are released when it ends (LocalFrame);
// classes are looked up through the app's class loader, since FindClass on a
// thread attached from native code sees only the system classes.
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/java/interop.h"

namespace engine::java::jni {

// The Java class shipped with the module whose objects forward proxy calls.
inline constexpr std::string_view kNativeProxyClass = "com.tavo.engine.NativeProxy";

// Hooks the VM up: keeps `vm` and the class loader that loaded `anchor`, and
// registers the native method of kNativeProxyClass. Call once, on a Java
// thread (JNI_OnLoad). False (with an error line) when that class is missing.
bool Init(JavaVM* vm, JNIEnv* env, jclass anchor);
// True once Init has succeeded.
bool Ready();

// The calling thread's JNIEnv. A thread the VM does not know yet is attached
// here (as a daemon thread) and detached when the thread exits. nullptr, with
// an error line, before Init or when attaching fails.
JNIEnv* Env();

// If a Java exception is pending: writes the error line
// "Java exception in <where>: <the exception's text>", clears it, returns true.
bool CheckException(JNIEnv* env, std::string_view where);

// A class by its fully qualified name ("com.example.Name"), through the app's
// class loader: a local reference, or nullptr with the failure logged.
jclass FindClass(JNIEnv* env, std::string_view name);

// A Java string from UTF-8 (local reference; nullptr with the failure logged).
jstring NewString(JNIEnv* env, std::string_view utf8);
// The UTF-8 text of a Java string ("" for null).
std::string ToUtf8(JNIEnv* env, jstring text);

// Releases, on scope exit, every local reference made while it lives.
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, jint capacity);
  ~LocalFrame();
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  bool Ok() const { return ok_; }

 private:
  JNIEnv* env_;
  bool ok_;
};

// Static calls through the VM: the class is looked up on first use and kept
// (a global reference) for the run; the method by name, with the signature
// made from the arguments (String, or the proxy's interface); a proxy passed
// for the first time gets its Java object, kept until the Proxy is destroyed.
// The same backend each time.
std::shared_ptr<Backend> MakeBackend();

}  // namespace engine::java::jni
