// The one catch-all: runs a function and keeps whatever it throws at this
// boundary (the host's C and JNI calls, worker jobs, callbacks, component
// hooks), reporting it as one error line.
//
//   engine::Guard("TavoModule.create", [&] { ... });          // "TavoModule.create: <what>"
//   int rc = engine::GuardOr("tavo_send", -1, [&] { ... });   // -1 when it threw
//   engine::GuardReport(job, [&](const char* what) {          // a wording of its own
//     Log::Error(engine::CaughtLine("routine failed", what, ": ", ""));
//   });
//
// `what` is the exception's what() text, or nullptr for a throw of anything
// that is no std::exception. A report that throws itself is dropped: nothing
// leaves a guard.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/log.h"

namespace engine {

// "<context><separator><what>" for a standard exception; for anything else
// "<context><separator><unknown>", or "<context>" alone when `unknown` is empty.
inline std::string CaughtLine(std::string_view context, const char* what, std::string_view separator = ": ",
                              std::string_view unknown = "unknown error") {
  std::string line(context);
  if (what == nullptr && unknown.empty()) return line;
  line += separator;
  line += what != nullptr ? std::string_view(what) : unknown;
  return line;
}

// Runs `f`; true when it returned, false when it threw (after `report(what)`).
template <class F, class Report>
bool GuardReport(F&& f, Report&& report) noexcept {
  const char* what = nullptr;
  try {
    std::forward<F>(f)();
    return true;
  } catch (const std::exception& e) {
    what = e.what();
    try {
      report(what);
    } catch (...) {  // the report's own failure (memory) has nowhere to go
    }
  } catch (...) {
    try {
      report(what);
    } catch (...) {
    }
  }
  return false;
}

// Runs `f`; a throw is logged as "<context>: <what>" or "<context>: unknown error".
template <class F>
bool Guard(std::string_view context, F&& f) noexcept {
  return GuardReport(std::forward<F>(f), [context](const char* what) { Log::Error(CaughtLine(context, what)); });
}

// Guard for a function with a result: `failed` when it threw.
template <class F, class T = std::invoke_result_t<F&>>
T GuardOr(std::string_view context, std::type_identity_t<T> failed, F&& f) noexcept {
  T result = failed;
  Guard(context, [&] { result = std::forward<F>(f)(); });
  return result;
}

}  // namespace engine
