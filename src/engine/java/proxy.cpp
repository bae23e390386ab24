#include "engine/java/proxy.h"

#include <mutex>
#include <unordered_map>

#include "engine/guard.h"
#include "engine/log.h"

namespace engine::java {
namespace {

struct Entry {
  std::shared_ptr<ProxyHandler> handler;
  std::shared_ptr<void> peer;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<uint64_t, Entry> entries;
  uint64_t next = 1;  // ids are never reused
};

// Never destroyed: peers hold Java references, which must not be released
// while the process exits.
Registry& R() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

Proxy::Proxy(std::string interfaceName, std::shared_ptr<ProxyHandler> handler) : interface_(std::move(interfaceName)) {
  std::lock_guard lock(R().mutex);
  id_ = R().next++;
  R().entries[id_].handler = std::move(handler);
}

Proxy::~Proxy() {
  Entry gone;
  {
    std::lock_guard lock(R().mutex);
    auto it = R().entries.find(id_);
    if (it == R().entries.end()) return;
    gone = std::move(it->second);
    R().entries.erase(it);
  }
  // The peer's release (a JNI call) runs outside the lock.
}

void Proxy::SetPeer(uint64_t id, std::shared_ptr<void> peer) {
  std::lock_guard lock(R().mutex);
  auto it = R().entries.find(id);
  if (it != R().entries.end()) it->second.peer = std::move(peer);
}

std::shared_ptr<void> Proxy::Peer(uint64_t id) {
  std::lock_guard lock(R().mutex);
  auto it = R().entries.find(id);
  return it == R().entries.end() ? nullptr : it->second.peer;
}

bool InvokeProxy(uint64_t id, std::string_view method, std::span<Value> args) {
  std::shared_ptr<ProxyHandler> handler;
  {
    std::lock_guard lock(R().mutex);
    auto it = R().entries.find(id);
    if (it == R().entries.end()) return false;
    handler = it->second.handler;
  }
  if (!handler) return false;
  GuardReport([&] { handler->Invoke(method, args); }, [method](const char* what) {
    Log::Error(CaughtLine("proxy call " + std::string(method) + " failed", what, ": ", ""));
  });
  return true;
}

}  // namespace engine::java
