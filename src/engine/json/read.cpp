/*
 * Converts JSON nodes to C++ values, one Reader per type, and describes the failure when a node
 * does not fit. A Reader that returns false has set error.what; the path to the bad node is
 * collected from the innermost step outwards, and Message turns it round into readable text.
 */
#include "engine/json/read.h"

#include <cmath>
#include <limits>

namespace engine::json {

std::string ReadError::Message() const {
  if (path.empty()) return what;
  std::string joined;
  // The path {"[2]", ".b", ".a"} joins to .a.b[2], and without its leading dot reads a.b[2].
  for (auto it = path.rbegin(); it != path.rend(); ++it) joined += *it;
  if (!joined.empty() && joined.front() == '.') joined.erase(0, 1);
  return "member \"" + joined + "\": " + what;
}

void ReadError::Expected(std::string_view expected, const Node& node) {
  what = "expected ";
  what += expected;
  what += ", got ";
  what += KindName(node.GetKind());
}

bool ReadError::LengthWithinLimit(const Node& array) {
  // Size is 0 for a node that is no array, so such a node passes here and is left to the caller's
  // kind check.
  const size_t length = array.Size();
  if (length <= kMaxArrayLength) return true;
  what = "array of " + std::to_string(length) + " elements, over the limit of " + std::to_string(kMaxArrayLength);
  return false;
}

bool Reader<bool>::Read(const Node& node, bool& out, ReadError& error) {
  if (node.GetBool(out)) return true;
  error.Expected("a boolean", node);
  return false;
}

bool Reader<int32_t>::Read(const Node& node, int32_t& out, ReadError& error) {
  int64_t value = 0;
  if (!node.GetInt64(value)) {
    const Kind kind = node.GetKind();
    if (kind == Kind::Integer || kind == Kind::Number) {
      double d = 0;
      node.GetDouble(d);
      // GetInt64 refuses a number for its range or for its fraction; truncation tells which, as
      // 1e30 is whole and 1.5 is not.
      error.what = std::trunc(d) == d ? "integer out of range" : "expected an integer, got a number with a fraction";
    } else {
      error.Expected("an integer", node);
    }
    return false;
  }
  // 5000000000 gets through GetInt64 and is stopped here, before the cast would change it.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    error.what = "integer out of range";
    return false;
  }
  out = static_cast<int32_t>(value);
  return true;
}

bool Reader<float>::Read(const Node& node, float& out, ReadError& error) {
  double value = 0;
  if (!node.GetDouble(value)) {
    error.Expected("a number", node);
    return false;
  }
  // 1e39 is a fine double but above the largest float, about 3.4e38.
  if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    error.what = "number out of range";
    return false;
  }
  out = static_cast<float>(value);
  return true;
}

bool Reader<double>::Read(const Node& node, double& out, ReadError& error) {
  if (node.GetDouble(out)) return true;
  error.Expected("a number", node);
  return false;
}

bool Reader<std::vector<float>>::Read(const Node& node, std::vector<float>& out, ReadError& error) {
  // Comes before GetNumbers, which reserves room for the whole array.
  if (node.GetKind() == Kind::Array && !error.LengthWithinLimit(node)) return false;
  size_t bad = 0;
  if (node.GetNumbers(out, bad)) return true;
  if (node.GetKind() != Kind::Array) {
    error.Expected("an array", node);
    return false;
  }
  size_t index = 0;
  // GetNumbers gives only the index, so the element is looked up again and Reader<float>, which
  // applies the same tests, writes the message.
  for (Node element : node) {
    if (index++ != bad) continue;
    float unused = 0;
    Reader<float>::Read(element, unused, error);
    break;
  }
  error.path.push_back("[" + std::to_string(bad) + "]");
  return false;
}

bool Reader<std::string>::Read(const Node& node, std::string& out, ReadError& error) {
  std::string_view text;
  if (!node.GetString(text)) {
    error.Expected("a string", node);
    return false;
  }
  out.assign(text.data(), text.size());
  return true;
}

}  // namespace engine::json
