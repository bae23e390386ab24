/*
 * Parses JSON text with simdjson and hands it out as nodes and iterators that keep simdjson's
 * values in raw byte storage. A Document holds the parser and the root element; Root gives a Node,
 * and from there come typed getters, member lookup and iterators that yield further nodes. The
 * set_ flag guards the storage, so an unset node acts as null and an unset iterator pair as an
 * empty range. Nodes point into the parser's memory, so they must not be used after the document
 * has parsed again or is gone.
 */
#include "engine/json/document.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <type_traits>

#include "engine/json/read.h"

namespace engine::json {
namespace {

namespace dom = simdjson::dom;

// Nodes and iterators carry simdjson's own small values in place.
static_assert(sizeof(dom::element) <= 16 && alignof(dom::element) <= 8);
static_assert(sizeof(dom::array::iterator) <= 16 && alignof(dom::array::iterator) <= 8);
static_assert(sizeof(dom::object::iterator) <= 16 && alignof(dom::object::iterator) <= 8);
// Find puts a new element over whatever the output node held, without destroying the old one; that
// is only right while destruction is trivial.
static_assert(std::is_trivially_copyable_v<dom::element> && std::is_trivially_destructible_v<dom::element>);
static_assert(std::is_trivially_copyable_v<dom::array::iterator>);
static_assert(std::is_trivially_copyable_v<dom::object::iterator>);

// Reads the bytes as the T that Put constructed there. Callers check set_ first, since without
// such an object the access is undefined.
template <class T>
const T& As(const unsigned char* storage) {
  return *std::launder(reinterpret_cast<const T*>(storage));
}
template <class T>
T& As(unsigned char* storage) {
  return *std::launder(reinterpret_cast<T*>(storage));
}
// Copies the value into the storage; the caller then sets set_, which is what allows As on it.
template <class T>
void Put(unsigned char* storage, const T& value) {
  new (storage) T(value);
}

}  // namespace

// The names carry their article because ReadError::Expected joins them straight into its sentence.
std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return "a boolean";
    case Kind::Integer:
      return "an integer";
    case Kind::Number:
      return "a number";
    case Kind::String:
      return "a string";
    case Kind::Array:
      return "an array";
    case Kind::Object:
      return "an object";
  }
  return "a value";
}

// Tells whether brackets outside strings nest at most maxDepth deep. The depth cannot exceed the
// number of opening brackets, so the second, slower pass runs only when there are more of them
// than the limit. With a limit of 2, [[1],[2]] has three, and the second pass then finds a depth
// of 2 and accepts it.
bool WithinDepth(std::string_view text, int maxDepth) {
  // No more opening brackets than the limit in all: within it, whatever the
  // strings hold (the common case: memchr skips to the few brackets).
  const size_t limit = static_cast<size_t>(maxDepth < 0 ? 0 : maxDepth);
  size_t opening = 0;
  for (const char bracket : {'[', '{'}) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // Ends at limit + 1, as a higher count would decide nothing more.
    while (opening <= limit) {
      p = static_cast<const char*>(std::memchr(p, bracket, static_cast<size_t>(end - p)));
      if (p == nullptr) break;
      ++opening;
      ++p;
    }
  }
  if (opening <= limit) return true;
  int depth = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '"') {
      // Skip the string: up to the next quote that no backslash escapes.
      while (p < end) {
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
        if (q == nullptr) return true;  // unterminated: the parser reports it
        size_t backslashes = 0;
        // An even run of backslashes escapes itself and the quote closes the string; an odd run
        // leaves one that escapes the quote, and the search goes on behind it.
        for (const char* b = q; b > p && b[-1] == '\\'; --b) ++backslashes;
        p = q + 1;
        if (backslashes % 2 == 0) break;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      // Bracket kinds are not matched and the depth may fall below zero; such text is malformed,
      // which the parse that follows reports.
      --depth;
    }
  }
  return true;
}

// ---- Node ------------------------------------------------------------------

Kind Node::GetKind() const {
  // An unset node and a JSON null give the same kind.
  if (!set_) return Kind::Null;
  switch (As<dom::element>(storage_).type()) {
    case dom::element_type::ARRAY:
      return Kind::Array;
    case dom::element_type::OBJECT:
      return Kind::Object;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
      return Kind::Integer;
    case dom::element_type::DOUBLE:
      return Kind::Number;
    case dom::element_type::STRING:
      return Kind::String;
    case dom::element_type::BOOL:
      return Kind::Bool;
    case dom::element_type::NULL_VALUE:
      return Kind::Null;
  }
  return Kind::Null;
}

bool Node::GetBool(bool& out) const {
  if (!set_) return false;
  return As<dom::element>(storage_).get_bool().get(out) == simdjson::SUCCESS;
}

// Also takes a double without a fraction, so 3.0 reads as 3 while 2.5 fails. On failure out keeps
// its value.
bool Node::GetInt64(int64_t& out) const {
  if (!set_) return false;
  const dom::element& e = As<dom::element>(storage_);
  switch (e.type()) {
    case dom::element_type::INT64:
      return e.get_int64().get(out) == simdjson::SUCCESS;
    case dom::element_type::UINT64:
      return false;  // above INT64_MAX
    case dom::element_type::DOUBLE: {
      double d = 0;
      if (e.get_double().get(d) != simdjson::SUCCESS || std::trunc(d) != d) return false;
      // 2^63 is the first double past the range.
      if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
      // Only valid after the range check, since casting a double that int64_t cannot hold is
      // undefined.
      out = static_cast<int64_t>(d);
      return true;
    }
    default:
      return false;
  }
}

bool Node::GetDouble(double& out) const {
  if (!set_) return false;
  const dom::element& e = As<dom::element>(storage_);
  if (!e.is_number()) return false;
  // Integers are converted as well; beyond 2^53 they may be rounded.
  return e.get_double().get(out) == simdjson::SUCCESS;
}

// If an element is no number or does not fit a float, badIndex names it and out holds the ones
// before it. If the node is no array, both stay untouched, so the caller has to tell the two
// failures apart by the kind.
bool Node::GetNumbers(std::vector<float>& out, size_t& badIndex) const {
  if (!set_) return false;
  dom::array a;
  if (As<dom::element>(storage_).get_array().get(a) != simdjson::SUCCESS) return false;
  out.clear();
  out.reserve(a.size());
  size_t index = 0;
  for (dom::element e : a) {
    double d = 0;
    // The negated comparison makes a NaN fail too, and the bound keeps the cast to float in range.
    if (!e.is_number() || e.get_double().get(d) != simdjson::SUCCESS ||
        !(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) {
      badIndex = index;
      return false;
    }
    out.push_back(static_cast<float>(d));
    ++index;
  }
  return true;
}

bool Node::GetString(std::string_view& out) const {
  if (!set_) return false;
  return As<dom::element>(storage_).get_string().get(out) == simdjson::SUCCESS;
}

// simdjson's count saturates at 16777215, so a longer array gives that number.
size_t Node::Size() const {
  if (!set_) return 0;
  dom::array a;
  if (As<dom::element>(storage_).get_array().get(a) != simdjson::SUCCESS) return 0;
  return a.size();
}

// Anything but an array gives an unset iterator here and in end(); the two compare equal, so a
// loop over it runs zero times.
ElementIterator Node::begin() const {
  ElementIterator it;
  dom::array a;
  if (set_ && As<dom::element>(storage_).get_array().get(a) == simdjson::SUCCESS) {
    Put(it.storage_, a.begin());
    it.set_ = true;
  }
  return it;
}

ElementIterator Node::end() const {
  ElementIterator it;
  dom::array a;
  if (set_ && As<dom::element>(storage_).get_array().get(a) == simdjson::SUCCESS) {
    Put(it.storage_, a.end());
    it.set_ = true;
  }
  return it;
}

// Scans the members in document order: of duplicate keys the first wins, and the cost grows with
// the member count. On a miss out is left as it was.
bool Node::Find(std::string_view key, Node& out) const {
  if (!set_) return false;
  dom::object o;
  if (As<dom::element>(storage_).get_object().get(o) != simdjson::SUCCESS) return false;
  for (auto it = o.begin(); it != o.end(); ++it) {
    if (it.key_equals(key)) {
      Put(out.storage_, it.value());
      out.set_ = true;
      return true;
    }
  }
  return false;
}

MemberIterator Node::MembersBegin() const {
  MemberIterator it;
  dom::object o;
  if (set_ && As<dom::element>(storage_).get_object().get(o) == simdjson::SUCCESS) {
    Put(it.storage_, o.begin());
    it.set_ = true;
  }
  return it;
}

MemberIterator Node::MembersEnd() const {
  MemberIterator it;
  dom::object o;
  if (set_ && As<dom::element>(storage_).get_object().get(o) == simdjson::SUCCESS) {
    Put(it.storage_, o.end());
    it.set_ = true;
  }
  return it;
}

// An empty result means that serialising threw; no JSON value is written as empty text.
std::string Node::ToJson() const {
  if (!set_) return "null";
  try {
    return simdjson::to_string(As<dom::element>(storage_));
  } catch (const std::exception&) {
    return {};
  }
}

// ---- iterators ---------------------------------------------------------------

Node ElementIterator::operator*() const {
  Node n;
  if (set_) {
    Put(n.storage_, *As<dom::array::iterator>(storage_));
    n.set_ = true;
  }
  return n;
}

ElementIterator& ElementIterator::operator++() {
  if (set_) ++As<dom::array::iterator>(storage_);
  return *this;
}

bool ElementIterator::operator!=(const ElementIterator& other) const {
  // With either side unset only the flags are compared, as there is no iterator in the storage to
  // read.
  if (!set_ || !other.set_) return set_ != other.set_;
  return As<dom::array::iterator>(storage_) != As<dom::array::iterator>(other.storage_);
}

std::string_view MemberIterator::Key() const {
  return set_ ? As<dom::object::iterator>(storage_).key() : std::string_view{};
}

Node MemberIterator::Value() const {
  Node n;
  if (set_) {
    Put(n.storage_, As<dom::object::iterator>(storage_).value());
    n.set_ = true;
  }
  return n;
}

MemberIterator& MemberIterator::operator++() {
  if (set_) ++As<dom::object::iterator>(storage_);
  return *this;
}

bool MemberIterator::operator!=(const MemberIterator& other) const {
  if (!set_ || !other.set_) return set_ != other.set_;
  return As<dom::object::iterator>(storage_) != As<dom::object::iterator>(other.storage_);
}

// ---- Document ----------------------------------------------------------------

struct Document::Impl {
  // Owns the memory that root and the nodes taken from it point into.
  dom::parser parser;
  dom::element root;
  bool parsed = false;
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;

static_assert(kParsePadding >= simdjson::SIMDJSON_PADDING);

// The parser may read a little past the end of the text. Spare capacity in the string serves for
// that; when it is too small, the parser copies the text into a padded buffer.
Status Document::ParseInPlace(const std::string& text, int maxDepth) {
  return ParseText(text, text.capacity() - text.size() < kParsePadding, maxDepth);
}

// A view tells nothing about the bytes behind its end, so the text is copied each time.
Status Document::Parse(std::string_view text, int maxDepth) {
  return ParseText(text, true, maxDepth);
}

Status Document::ParseText(std::string_view text, bool copy, int maxDepth) {
  // Cleared first, so that after a failure Root gives an unset node and not the earlier content.
  impl_->parsed = false;
  if (!WithinDepth(text, maxDepth)) return Failure{"nested deeper than " + std::to_string(maxDepth) + " levels"};
  try {
    const simdjson::error_code code = impl_->parser.parse(text.data(), text.size(), copy).get(impl_->root);
    if (code != simdjson::SUCCESS) {
      return Failure{std::string("not valid JSON (") + simdjson::error_message(code) + ")"};
    }
  } catch (const std::bad_alloc&) {
    return Failure{"out of memory while parsing"};
  } catch (const std::exception& e) {
    return Failure{std::string("cannot parse: ") + e.what()};
  }
  impl_->parsed = true;
  return {};
}

Node Document::Root() const {
  Node n;
  if (impl_->parsed) {
    Put(n.storage_, impl_->root);
    n.set_ = true;
  }
  return n;
}

// One document per thread lets the parser's buffers be reused without a lock. A second parse on
// the same thread invalidates the nodes of the first, so finish with those before parsing again.
Document& ThreadDocument() {
  thread_local Document document;
  return document;
}

}  // namespace engine::json
