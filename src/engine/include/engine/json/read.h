// Reading records (record.h) from parsed JSON (document.h).
//
//   LoadScene scene;
//   const engine::Status read = engine::json::Read(text, scene);
//   if (!read) { log read.Error(); stop }
//
// A read fails on the first member of the wrong JSON type, with a message
// that names the member by its path: member "users[1].seatID": expected an
// integer, got a string. Integers must fit their member (int32_t); a number
// with a fractional part is not an integer; float members take any number
// within the float range.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/json/document.h"
#include "engine/json/record.h"
#include "engine/status.h"

namespace engine::json {

// Why a read failed: what was wrong, and where (path segments, innermost first).
struct ReadError {
  std::string what;
  std::vector<std::string> path;  // ".seatID", "[1]", ".users"

  // `member "users[1].seatID": expected an integer, got a string`, or the bare
  // reason when the value at the root was wrong.
  std::string Message() const;
  // "expected <expected>, got <kind of node>".
  void Expected(std::string_view expected, const Node& node);
  // False (with "array of <n> elements, over the limit of <limit>") for an
  // array longer than kMaxArrayLength.
  bool LengthWithinLimit(const Node& array);
};

template <class T, class = void>
struct Reader;

// Each Reader<T>::Read fills `out` from `node`, or returns false with `error` set.
template <>
struct Reader<bool> {
  static bool Read(const Node& node, bool& out, ReadError& error);
};
template <>
struct Reader<int32_t> {
  static bool Read(const Node& node, int32_t& out, ReadError& error);
};
template <>
struct Reader<float> {
  static bool Read(const Node& node, float& out, ReadError& error);
};
template <>
struct Reader<double> {
  static bool Read(const Node& node, double& out, ReadError& error);
};
template <>
struct Reader<std::string> {
  static bool Read(const Node& node, std::string& out, ReadError& error);
};

// Arrays of floats in one pass (face data); the general path names the
// element that is wrong.
template <>
struct Reader<std::vector<float>> {
  static bool Read(const Node& node, std::vector<float>& out, ReadError& error);
};

template <class E>
struct Reader<std::vector<E>> {
  static bool Read(const Node& node, std::vector<E>& out, ReadError& error) {
    if (node.GetKind() != Kind::Array) {
      error.Expected("an array", node);
      return false;
    }
    if (!error.LengthWithinLimit(node)) return false;
    out.clear();
    out.reserve(node.Size());
    size_t index = 0;
    for (Node element : node) {
      E& item = out.emplace_back();
      if (!Reader<E>::Read(element, item, error)) {
        error.path.push_back("[" + std::to_string(index) + "]");
        return false;
      }
      ++index;
    }
    return true;
  }
};

template <class E>
struct Reader<std::optional<E>> {
  static bool Read(const Node& node, std::optional<E>& out, ReadError& error) {
    if (node.IsNull()) {
      out.reset();
      return true;
    }
    E value{};
    if (!Reader<E>::Read(node, value, error)) return false;
    out = std::move(value);
    return true;
  }
};

template <class E>
struct Reader<std::map<std::string, E>> {
  static bool Read(const Node& node, std::map<std::string, E>& out, ReadError& error) {
    if (node.GetKind() != Kind::Object) {
      error.Expected("an object", node);
      return false;
    }
    out.clear();
    for (MemberIterator it = node.MembersBegin(); it != node.MembersEnd(); ++it) {
      E value{};
      if (!Reader<E>::Read(it.Value(), value, error)) {
        error.path.push_back("." + std::string(it.Key()));
        return false;
      }
      out.insert_or_assign(std::string(it.Key()), std::move(value));
    }
    return true;
  }
};

template <Record R>
struct Reader<R> {
  // Members absent from the object, or given as null, keep their values in `out`.
  static bool Read(const Node& node, R& out, ReadError& error) {
    if (node.GetKind() != Kind::Object) {
      error.Expected("an object", node);
      return false;
    }
    return std::apply([&](const auto&... member) { return (ReadMember(node, member, out, error) && ...); },
                      R::JsonMembers());
  }

 private:
  template <class M>
  static bool ReadMember(const Node& object, const M& member, R& out, ReadError& error) {
    Node value;
    if (!object.Find(member.name, value) || value.IsNull()) return true;
    if (!Reader<typename M::Type>::Read(value, out.*(member.field), error)) {
      error.path.push_back("." + std::string(member.name));
      return false;
    }
    return true;
  }
};

// Reads a record from a parsed value into a fresh record; `out` changes only on success.
template <Record R>
Status ReadRecord(const Node& node, R& out) {
  R value{};
  ReadError failure;
  if (!Reader<R>::Read(node, value, failure)) return Failure{failure.Message()};
  out = std::move(value);
  return {};
}

// The calling thread's own Document, for one-off reads.
Document& ThreadDocument();

// Parses `text` and reads a record from it; `out` changes only on success.
template <Record R>
Status Read(std::string_view text, R& out, int maxDepth = kDefaultMaxDepth) {
  Document& document = ThreadDocument();
  if (Status parsed = document.Parse(text, maxDepth); !parsed) return parsed;
  return ReadRecord(document.Root(), out);
}

}  // namespace engine::json
