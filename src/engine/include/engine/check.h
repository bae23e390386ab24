// Checks that log and return, for bad data and failed loads, and asserts for
// the code's own contracts.
//
// A refusal logs its fixed line and hands the caller its return value:
//   if (!ctx) return engine::Fail("PNG encode failed: out of memory");         // false
//   if (!found) return engine::FailWith(nullptr, "no entry '" + name + "'");
//   TAVO_CHECK(index < count, "index out of range");                          // void functions
//   TAVO_CHECK_OR(index < count, -1, "index out of range");
//   TAVO_CHECK(ok, "refused", &ClientError);                                  // a layer's channel
// The line goes to the engine log's error level unless a layer passes its own
// channel (the module's client log adds its tag). The line is written as given.
//
// A broken contract of the calling code is no data error: TAVO_ASSERT stops a
// debug build with the condition, the message and file:line in the engine log
// (which reaches the Android system log, where a plain assert's text does not);
// release builds compile it out without evaluating the condition.
#pragma once

#include <string_view>

#include "engine/log.h"

namespace engine {

// Where a refusal's line goes.
using FailChannel = void (*)(std::string_view line);

// Logs `line` and returns false.
inline bool Fail(std::string_view line, FailChannel channel = &Log::Error) {
  channel(line);
  return false;
}

// Logs `line` and returns `value`.
template <class T>
T FailWith(T value, std::string_view line, FailChannel channel = &Log::Error) {
  channel(line);
  return value;
}

namespace detail {
[[noreturn]] void AssertFailed(const char* condition, std::string_view message, const char* file, int line);
}  // namespace detail

}  // namespace engine

// When `condition` is false: logs `line` and returns (TAVO_CHECK, in a void
// function) or returns `value` (TAVO_CHECK_OR). A trailing argument names the
// channel, as for Fail.
#define TAVO_CHECK(condition, line, ...)                     \
  do {                                                       \
    if (!(condition)) {                                      \
      ::engine::Fail((line)__VA_OPT__(, ) __VA_ARGS__);      \
      return;                                                \
    }                                                        \
  } while (false)

#define TAVO_CHECK_OR(condition, value, line, ...)                                           \
  do {                                                                                       \
    if (!(condition)) return ::engine::FailWith((value), (line)__VA_OPT__(, ) __VA_ARGS__);  \
  } while (false)

#ifdef NDEBUG
#define TAVO_ASSERT(condition, message) static_cast<void>(sizeof((condition) ? 1 : 0))
#else
#define TAVO_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0) : ::engine::detail::AssertFailed(#condition, (message), __FILE__, __LINE__))
#endif
