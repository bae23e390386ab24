// Runs one lifecycle hook of a component and keeps whatever it throws inside
// the engine: the failure is logged as "<type>.<hook>: <what>" and the caller
// goes on with the next component.
#pragma once

#include <string>
#include <utility>

#include "engine/component.h"
#include "engine/guard.h"
#include "engine/log.h"

namespace engine {

template <class F>
void Guarded(Component* c, const char* hook, F&& f) {
  GuardReport(std::forward<F>(f), [c, hook](const char* what) {
    Log::Error(CaughtLine(std::string(c->TypeName()) + "." + hook, what));
  });
}

}  // namespace engine
