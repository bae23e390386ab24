// Java proxies: Java objects that implement a Java interface in native code.
//
// A Proxy names the interface and owns the native handler that receives the
// interface's method calls. The Java side of a proxy (a java.lang.reflect.Proxy
// whose invocation handler is the shipped class com.tavo.engine.NativeProxy)
// is made by the JNI backend when the proxy is first passed to Java; other
// backends invoke proxies in process. Either way calls arrive through
// InvokeProxy, on the caller's thread, and find the handler by the proxy's id:
// once the Proxy is destroyed, calls through its Java side are dropped, and a
// call already running keeps its handler alive until it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::java {

// A Java argument as the handler receives it: null (or a type the bridge does
// not convert), a String, or a float[].
using Value = std::variant<std::monostate, std::string, std::vector<float>>;

class ProxyHandler {
 public:
  virtual ~ProxyHandler() = default;
  // One call of an interface method; any thread, possibly several at once.
  virtual void Invoke(std::string_view method, std::span<Value> args) = 0;
};

class Proxy {
 public:
  // `interfaceName`: the fully qualified Java name ("com.example.Callback").
  Proxy(std::string interfaceName, std::shared_ptr<ProxyHandler> handler);
  ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  uint64_t Id() const { return id_; }
  const std::string& InterfaceName() const { return interface_; }

  // What a backend keeps for this proxy (the JNI backend: the Java object);
  // released when the Proxy is destroyed.
  static void SetPeer(uint64_t id, std::shared_ptr<void> peer);
  static std::shared_ptr<void> Peer(uint64_t id);

 private:
  uint64_t id_;
  std::string interface_;
};

// Calls `method` on the handler of proxy `id` on the calling thread. False when
// that proxy no longer exists (the call is dropped). Exceptions raised by the
// handler are logged, not passed on.
bool InvokeProxy(uint64_t id, std::string_view method, std::span<Value> args);

}  // namespace engine::java
