// Parsed JSON documents and read-only views of their values.
//
// A Document parses one text at a time (simdjson underneath) and keeps its
// buffers for the next text, so reuse one Document on a hot path. Nodes and
// iterators are small values that stay valid until the Document parses again
// or is destroyed. A Document is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/record.h"
#include "engine/status.h"

namespace engine::json {

enum class Kind : uint8_t { Null, Bool, Integer, Number, String, Array, Object };

// "null", "a boolean", "an integer", "a number", "a string", "an array", "an object".
std::string_view KindName(Kind kind);

// False when `text` nests arrays and objects deeper than `maxDepth` (brackets
// inside strings do not count). Cheap: one pass over the bytes, no parsing.
bool WithinDepth(std::string_view text, int maxDepth);

// Spare bytes the parser may read past the end of a text it parses in place.
inline constexpr size_t kParsePadding = 64;

class Node;

// Iterates the elements of an array node.
class ElementIterator {
 public:
  Node operator*() const;
  ElementIterator& operator++();
  bool operator!=(const ElementIterator& other) const;

 private:
  friend class Node;
  alignas(8) unsigned char storage_[16] = {};
  bool set_ = false;
};

// Iterates the members of an object node, in document order.
class MemberIterator {
 public:
  std::string_view Key() const;
  Node Value() const;
  MemberIterator& operator++();
  bool operator!=(const MemberIterator& other) const;

 private:
  friend class Node;
  alignas(8) unsigned char storage_[16] = {};
  bool set_ = false;
};

class Node {
 public:
  Kind GetKind() const;
  bool IsNull() const { return GetKind() == Kind::Null; }

  // Each getter returns false (and leaves `out`) when the node is not of that kind.
  bool GetBool(bool& out) const;
  // Integers, and numbers with no fractional part, within the range of int64_t.
  bool GetInt64(int64_t& out) const;
  // Integers and numbers.
  bool GetDouble(double& out) const;
  // The string's text, unescaped; valid while the Document lives.
  bool GetString(std::string_view& out) const;
  // An array of numbers, each within the float range, into `out` in one
  // call (the hot path of face data). False when the node is not an array, or
  // at the first element that does not fit (its index in `badIndex`).
  bool GetNumbers(std::vector<float>& out, size_t& badIndex) const;

  // Arrays: element count and iteration (an empty range for other kinds).
  size_t Size() const;
  ElementIterator begin() const;
  ElementIterator end() const;

  // Objects: the first member named `key`; false when there is none or the
  // node is not an object.
  bool Find(std::string_view key, Node& out) const;
  MemberIterator MembersBegin() const;
  MemberIterator MembersEnd() const;

  // The value as compact JSON text.
  std::string ToJson() const;

 private:
  friend class Document;
  friend class ElementIterator;
  friend class MemberIterator;
  alignas(8) unsigned char storage_[16] = {};
  bool set_ = false;  // false: a node that was never filled, read as null
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Parses `text`. Fails with the reason when the text nests deeper than
  // `maxDepth` (checked before parsing), is not valid JSON, or memory runs
  // out; the document then holds nothing.
  Status Parse(std::string_view text, int maxDepth = kDefaultMaxDepth);
  // The same for a string with at least kParsePadding bytes of spare capacity
  // after its text (reserve them when the string is made): parsed where it
  // lies, without the copy Parse makes. A string without that room is copied.
  Status ParseInPlace(const std::string& text, int maxDepth = kDefaultMaxDepth);
  // The root value of the last successful parse.
  Node Root() const;

 private:
  Status ParseText(std::string_view text, bool copy, int maxDepth);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::json
