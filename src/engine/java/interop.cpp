#include "engine/java/interop.h"

#include <mutex>

#include "engine/log.h"

namespace engine::java {
namespace {

std::mutex g_mutex;
std::shared_ptr<Backend> g_backend;

}  // namespace

void SetBackend(std::shared_ptr<Backend> backend) {
  std::lock_guard lock(g_mutex);
  g_backend = std::move(backend);
}

std::shared_ptr<Backend> CurrentBackend() {
  std::lock_guard lock(g_mutex);
  return g_backend;
}

void JavaClass::CallStatic(std::string_view method, std::initializer_list<Arg> args) const {
  std::shared_ptr<Backend> backend = CurrentBackend();
  if (!backend) {
    Log::Warning("no Java host: " + name_ + "." + std::string(method) + " dropped");
    return;
  }
  backend->CallStatic(name_, method, std::span<const Arg>(args.begin(), args.size()));
}

}  // namespace engine::java
