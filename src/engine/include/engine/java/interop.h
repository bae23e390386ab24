// Calls from native code into Java: static methods of a Java class by name.
//
// The calls go to the process's backend: the JNI backend (jni.h) when a Java
// VM hosts the module, or another stand-in for the Java side (a desktop host
// records the calls). With no backend, a call is dropped with a warning line.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "engine/java/proxy.h"

namespace engine::java {

// An argument of a static call: a Java String (UTF-8 here), or a proxy, passed
// as an object of its interface type.
using Arg = std::variant<std::string_view, const Proxy*>;

class Backend {
 public:
  virtual ~Backend() = default;
  // Calls the static void method `method` of class `className` (fully
  // qualified, dots) with `args`. Failures are logged and the call stops.
  virtual void CallStatic(const std::string& className, std::string_view method, std::span<const Arg> args) = 0;
};

// Installs the backend (nullptr: none). Set it before the calls begin.
void SetBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> CurrentBackend();

// A handle to a Java class by its fully qualified name.
class JavaClass {
 public:
  explicit JavaClass(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  // Calls a static void method; a Java exception it raises is logged with the
  // method's name and cleared.
  void CallStatic(std::string_view method, std::initializer_list<Arg> args = {}) const;

 private:
  std::string name_;
};

}  // namespace engine::java
