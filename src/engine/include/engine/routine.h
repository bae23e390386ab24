// Resumable routines: C++20 coroutines run by the player loop on the main
// thread, owned by the component that started them.
//
//   Routine Blink(...) { co_await NextFrame{}; co_await WaitSeconds{0.4f}; ... }
//
// A routine resumes at most once per frame. Routines resumed for NextFrame,
// WaitSeconds and WaitUntil run after the frame's Update pass; EndOfFrame ones
// after LateUpdate. A routine whose owner was destroyed is dropped unresumed.
#pragma once

#include <coroutine>
#include <functional>
#include <utility>

namespace engine {

enum class RoutineWait { None, NextFrame, Seconds, Until, EndOfFrame };

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
  float seconds;
};
struct WaitUntil {
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double resume_at = 0.0;
    std::function<bool()> condition;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(NextFrame) {
      wait = RoutineWait::NextFrame;
      return {};
    }
    std::suspend_always await_transform(EndOfFrame) {
      wait = RoutineWait::EndOfFrame;
      return {};
    }
    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(WaitUntil w) {
      wait = RoutineWait::Until;
      condition = std::move(w.condition);
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_{};
};

}  // namespace engine
