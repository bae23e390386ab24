#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/java/jni.h"
#include "engine/log.h"
#include "jni_internal.h"

namespace engine::java::jni {
namespace {

std::string Slashed(std::string_view dotted) {
  std::string s(dotted);
  for (char& c : s) {
    if (c == '.') c = '/';
  }
  return s;
}

class JniBackend final : public Backend {
 public:
  void CallStatic(const std::string& className, std::string_view method, std::span<const Arg> args) override {
    JNIEnv* env = Env();
    if (env == nullptr) return;
    const std::string where = className + "." + std::string(method);
    LocalFrame frame(env, static_cast<jint>(8 + 2 * args.size()));
    if (!frame.Ok()) return;
    jclass cls = ClassFor(env, className);
    if (cls == nullptr) return;

    std::string signature = "(";
    std::vector<jvalue> values;
    std::vector<std::shared_ptr<void>> peers;  // keep the proxies' Java objects for the call
    for (const Arg& arg : args) {
      jvalue v{};
      if (const auto* text = std::get_if<std::string_view>(&arg)) {
        signature += "Ljava/lang/String;";
        v.l = NewString(env, *text);
        if (v.l == nullptr) return;
      } else {
        const Proxy* proxy = std::get<const Proxy*>(arg);
        signature += "L" + Slashed(proxy->InterfaceName()) + ";";
        std::shared_ptr<void> peer = PeerFor(env, *proxy);
        if (!peer) return;
        v.l = static_cast<jobject>(peer.get());
        peers.push_back(std::move(peer));
      }
      values.push_back(v);
    }
    signature += ")V";

    const std::string name(method);
    jmethodID id = env->GetStaticMethodID(cls, name.c_str(), signature.c_str());
    if (CheckException(env, where + signature) || id == nullptr) return;
    env->CallStaticVoidMethodA(cls, id, values.data());
    CheckException(env, where);
  }

 private:
  // The class, looked up once and kept for the run.
  jclass ClassFor(JNIEnv* env, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(name);
    if (it != classes_.end()) return it->second;
    jclass local = FindClass(env, name);
    if (local == nullptr) return nullptr;
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    classes_[name] = global;
    return global;
  }

  // The proxy's Java object: a java.lang.reflect.Proxy for its interface whose
  // handler is a NativeProxy carrying the proxy's id. Made once per Proxy.
  static std::shared_ptr<void> PeerFor(JNIEnv* env, const Proxy& proxy) {
    if (std::shared_ptr<void> peer = Proxy::Peer(proxy.Id())) return peer;
    const internal::Refs& r = internal::Get();
    const std::string where = "Proxy.newProxyInstance(" + proxy.InterfaceName() + ")";
    jclass iface = FindClass(env, proxy.InterfaceName());
    if (iface == nullptr) return nullptr;
    jobject handler = env->NewObject(r.nativeProxyClass, r.nativeProxyInit, static_cast<jlong>(proxy.Id()));
    if (CheckException(env, "NativeProxy.<init>")) return nullptr;
    jobject loader = env->CallObjectMethod(iface, r.getClassLoader);
    if (CheckException(env, "Class.getClassLoader")) return nullptr;
    jobjectArray interfaces = env->NewObjectArray(1, r.classClass, iface);
    if (CheckException(env, where)) return nullptr;
    jobject object = env->CallStaticObjectMethod(r.proxyClass, r.newProxyInstance, loader, interfaces, handler);
    if (CheckException(env, where) || object == nullptr) return nullptr;
    jobject global = env->NewGlobalRef(object);
    std::shared_ptr<void> peer(global, [](void* ref) {
      if (JNIEnv* e = Env()) e->DeleteGlobalRef(static_cast<jobject>(ref));
    });
    Proxy::SetPeer(proxy.Id(), peer);
    return peer;
  }

  std::mutex mutex_;
  std::map<std::string, jclass> classes_;  // global references, kept for the run
};

}  // namespace

// One for the process, never destroyed: its classes stay looked up across
// module restarts, and no JNI call runs while the process exits.
std::shared_ptr<Backend> MakeBackend() {
  static auto* backend = new std::shared_ptr<Backend>(std::make_shared<JniBackend>());
  return *backend;
}

}  // namespace engine::java::jni
