// One shared value handed between threads as a whole: a writer stores a new
// std::shared_ptr, readers take the one stored last. Replacing is one short
// lock; a reader keeps what it took alive for as long as it holds it.
//
// std::atomic<std::shared_ptr<T>> would do, but libstdc++ 12 releases its
// internal lock after a load with a relaxed store, which ThreadSanitizer
// reports as a race with the next store; this slot is what it checks cleanly.
#pragma once

#include <memory>
#include <mutex>

namespace engine {

template <class T>
class SharedSlot {
 public:
  SharedSlot() = default;
  SharedSlot(const SharedSlot&) = delete;
  SharedSlot& operator=(const SharedSlot&) = delete;

  void store(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    value_.swap(value);
    // the old value goes with the parameter, after the lock is let go
  }
  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

}  // namespace engine
