// The outcome of a fallible parse or load: fine, or the text that says what
// went wrong, for the caller to put in its own error line.
//
//   engine::Status Check(const Header& h) {
//     if (h.version != 1) return engine::Failure{"unknown version"};
//     return {};
//   }
//   engine::Result<Scene> scene = ReadScene(text);
//   if (!scene) { Log::Error("scene.json: " + scene.Error()); return; }
//   Use(*scene);
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/check.h"

namespace engine {

// A failure's text; converts to a failed Status or Result<T>.
struct Failure {
  std::string text;
};

class [[nodiscard]] Status {
 public:
  // Fine.
  Status() = default;
  Status(Failure failure) : failed_(true), error_(std::move(failure.text)) {}

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  // What went wrong; empty when fine.
  const std::string& Error() const { return error_; }

 private:
  bool failed_ = false;
  std::string error_;
};

// A value, or the text that says why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  // A value of another type that converts to T (a derived pointer, a
  // pointer to const).
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
             std::is_convertible_v<U &&, T>)
  Result(U&& value) : value_(T(std::forward<U>(value))) {}
  Result(Failure failure) : error_(std::move(failure.text)) {}
  // Hands on a failed status; a fine one is a contract break.
  Result(Status failed) : error_(failed.Error()) { TAVO_ASSERT(!failed.Ok(), "a Result made from a fine Status"); }

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return value_.has_value(); }
  // What went wrong; empty when there is a value.
  const std::string& Error() const { return error_; }
  Status ToStatus() const { return Ok() ? Status() : Status(Failure{error_}); }

  // The value; only when Ok().
  T& Value() & {
    TAVO_ASSERT(Ok(), "the value of a failed Result");
    return *value_;
  }
  const T& Value() const& {
    TAVO_ASSERT(Ok(), "the value of a failed Result");
    return *value_;
  }
  T&& Value() && {
    TAVO_ASSERT(Ok(), "the value of a failed Result");
    return std::move(*value_);
  }
  // The value, or `fallback` when there is none.
  T ValueOr(T fallback) const& { return Ok() ? *value_ : std::move(fallback); }
  T ValueOr(T fallback) && { return Ok() ? std::move(*value_) : std::move(fallback); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace engine
