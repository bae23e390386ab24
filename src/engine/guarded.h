// Runs one lifecycle hook of a component and keeps whatever it throws inside
// the engine: the failure is logged as "<type>.<hook>: <what>" and the caller
// goes on with the next component.
#pragma once

#include <exception>
#include <string>

#include "engine/component.h"
#include "engine/log.h"

namespace engine {

template <class F>
void Guarded(Component* c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string(c->TypeName()) + "." + hook + ": " + e.what());
  } catch (...) {
    Log::Error(std::string(c->TypeName()) + "." + hook + ": unknown error");
  }
}

}  // namespace engine
