#include "engine/routine.h"

#include <exception>
#include <string>

#include "engine/application.h"
#include "engine/guard.h"
#include "engine/log.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  GuardReport([] { std::rethrow_exception(std::current_exception()); },
              [](const char* what) { Log::Error(CaughtLine("routine failed", what, ": ", "")); });
  wait = RoutineWait::None;
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  wait = RoutineWait::Seconds;
  resume_at = Application::RealtimeSinceStartup() + static_cast<double>(w.seconds);
  return {};
}

}  // namespace engine
