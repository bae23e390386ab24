#include "engine/routine.h"

#include <exception>
#include <string>

#include "engine/application.h"
#include "engine/log.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::Error("routine failed");
  }
  wait = RoutineWait::None;
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  wait = RoutineWait::Seconds;
  resume_at = Application::RealtimeSinceStartup() + static_cast<double>(w.seconds);
  return {};
}

}  // namespace engine
