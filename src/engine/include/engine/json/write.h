// Writing records (record.h) as compact JSON text.
//
//   std::string text = engine::json::Write(record);
//
// Members in table order, no blanks; an empty std::optional is null. Strings
// are written as UTF-8 as they are (no \u escapes for non-ASCII); only the
// characters JSON requires are escaped (quote, backslash, control characters).
// Bytes that are not valid UTF-8 are written as U+FFFD. Floats are written in
// their shortest form (0.1f as 0.1).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/json/record.h"

namespace engine::json {

// Builds one JSON value by calls in document order. Not for hot paths.
class Writer {
 public:
  Writer();
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void BeginObject();
  // The key of the next value inside an object.
  void Key(std::string_view key);
  void EndObject();
  void BeginArray();
  void EndArray();
  void Null();
  void Bool(bool value);
  void Int(int64_t value);
  void Float(float value);
  void Double(double value);
  void String(std::string_view value);

  // The compact text of the value built.
  std::string Finish() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

template <class T, class = void>
struct ValueWriter;

template <>
struct ValueWriter<bool> {
  static void Write(Writer& w, bool v) { w.Bool(v); }
};
template <>
struct ValueWriter<int32_t> {
  static void Write(Writer& w, int32_t v) { w.Int(v); }
};
template <>
struct ValueWriter<float> {
  static void Write(Writer& w, float v) { w.Float(v); }
};
template <>
struct ValueWriter<double> {
  static void Write(Writer& w, double v) { w.Double(v); }
};
template <>
struct ValueWriter<std::string> {
  static void Write(Writer& w, const std::string& v) { w.String(v); }
};

template <class E>
struct ValueWriter<std::vector<E>> {
  static void Write(Writer& w, const std::vector<E>& v) {
    w.BeginArray();
    for (const E& item : v) ValueWriter<E>::Write(w, item);
    w.EndArray();
  }
};

template <class E>
struct ValueWriter<std::optional<E>> {
  static void Write(Writer& w, const std::optional<E>& v) {
    if (v) {
      ValueWriter<E>::Write(w, *v);
    } else {
      w.Null();
    }
  }
};

template <class E>
struct ValueWriter<std::map<std::string, E>> {
  static void Write(Writer& w, const std::map<std::string, E>& v) {
    w.BeginObject();
    for (const auto& [key, item] : v) {
      w.Key(key);
      ValueWriter<E>::Write(w, item);
    }
    w.EndObject();
  }
};

template <Record R>
struct ValueWriter<R> {
  static void Write(Writer& w, const R& r) {
    w.BeginObject();
    std::apply(
        [&](const auto&... member) {
          ((w.Key(member.name),
            ValueWriter<typename std::decay_t<decltype(member)>::Type>::Write(w, r.*(member.field))),
           ...);
        },
        R::JsonMembers());
    w.EndObject();
  }
};

template <Record R>
std::string Write(const R& record) {
  Writer w;
  ValueWriter<R>::Write(w, record);
  return w.Finish();
}

}  // namespace engine::json
