// Delegates: a callable that names a method on an object, or a free function,
// and compares equal to another delegate exactly when both name the same method
// on the same object (or the same free function). std::function cannot tell.
//
// A delegate bound to an engine object does nothing once that object has been
// destroyed (Alive() turns false), so a handler left registered by a destroyed
// component is never called into freed memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/object.h"

namespace tavo {

template <class Signature>
class Delegate;

template <class... Args>
class Delegate<void(Args...)> {
 public:
  Delegate() = default;

  // A method of an object: Delegate(this, &Class::Method).
  template <class T>
  Delegate(T* object, void (T::*method)(Args...)) : object_(object) {
    static_assert(sizeof(method) <= sizeof(Storage), "member pointer too large");
    std::memcpy(storage_.bytes, &method, sizeof(method));
    thunk_ = &MemberThunk<T>;
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      if (object != nullptr) life_ = object->Life();
    }
  }

  // A free (or static) function.
  Delegate(void (*function)(Args...)) : function_(function) {
    if (function != nullptr) thunk_ = &FreeThunk;
  }

  // Any other callable: equal only to copies of the same delegate.
  template <class F, class = std::enable_if_t<!std::is_pointer_v<std::decay_t<F>> &&
                                              std::is_invocable_v<F&, Args...> &&
                                              !std::is_same_v<std::decay_t<F>, Delegate>>>
  static Delegate FromCallable(F&& f) {
    Delegate d;
    d.closure_ = std::make_shared<std::function<void(Args...)>>(std::forward<F>(f));
    d.thunk_ = &ClosureThunk;
    return d;
  }

  explicit operator bool() const { return thunk_ != nullptr; }

  // False once the bound engine object was destroyed.
  bool Alive() const {
    if (thunk_ == nullptr) return false;
    if (life_) return life_->object != nullptr;
    return true;
  }

  void operator()(Args... args) const {
    if (!Alive()) return;
    thunk_(*this, std::forward<Args>(args)...);
  }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.thunk_ == b.thunk_ && a.object_ == b.object_ && a.function_ == b.function_ &&
           a.closure_ == b.closure_ &&
           std::memcmp(a.storage_.bytes, b.storage_.bytes, sizeof(Storage)) == 0;
  }

 private:
  struct Storage {
    alignas(std::max_align_t) unsigned char bytes[2 * sizeof(void*)] = {};
  };
  using Thunk = void (*)(const Delegate&, Args...);

  template <class T>
  static void MemberThunk(const Delegate& d, Args... args) {
    void (T::*method)(Args...);
    std::memcpy(&method, d.storage_.bytes, sizeof(method));
    (static_cast<T*>(d.object_)->*method)(std::forward<Args>(args)...);
  }
  static void FreeThunk(const Delegate& d, Args... args) { d.function_(std::forward<Args>(args)...); }
  static void ClosureThunk(const Delegate& d, Args... args) { (*d.closure_)(std::forward<Args>(args)...); }

  void* object_ = nullptr;
  void (*function_)(Args...) = nullptr;
  std::shared_ptr<std::function<void(Args...)>> closure_;
  std::shared_ptr<engine::ObjectLife> life_;
  Storage storage_{};
  Thunk thunk_ = nullptr;
};

}  // namespace tavo
