/*
 * Gives each object an id from an atomic counter and a shared life record, whose pointer is
 * cleared on destruction.
 */
#include "engine/object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int32_t> g_next_instance_id{1};
}

Object::Object(std::string name)
    : name_(std::move(name)),
      instance_id_(g_next_instance_id.fetch_add(1, std::memory_order_relaxed)),
      life_(std::make_shared<ObjectLife>()) {
  life_->object = this;
}

Object::~Object() { life_->object = nullptr; }

}  // namespace engine
