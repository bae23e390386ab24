// Little-endian byte writing and checked byte reading for bundle data.
//
// ByteReader never reads past its span: a read that does not fit marks the
// reader failed (the first reason is kept), returns zero values, and every
// later read fails too, so a decoder checks ok() at its end. Counts read with
// Count() are checked against the bytes left before anything is allocated.
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine::bundle {

static_assert(std::endian::native == std::endian::little, "bundle data is little-endian");

class ByteWriter {
 public:
  void U8(uint8_t v) { Raw(&v, 1); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void I32(int32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void F32(float v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  // u32 length, then the bytes.
  void String(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  // The elements' bytes as they lie in memory (no count).
  template <class T>
  void Array(const std::vector<T>& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Raw(v.data(), v.size() * sizeof(T));
  }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data_.insert(data_.end(), b, b + n);
  }
  std::vector<uint8_t>& data() { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Reads elements of T from bytes that need not be aligned for T, so a vector
// can be built from them in one pass (no zero-filling first).
template <class T>
class UnalignedIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  UnalignedIterator() = default;
  explicit UnalignedIterator(const uint8_t* p) : p_(p) {}
  T operator*() const {
    T v;
    std::memcpy(&v, p_, sizeof(T));
    return v;
  }
  T operator[](difference_type n) const { return *(*this + n); }
  UnalignedIterator& operator++() {
    p_ += sizeof(T);
    return *this;
  }
  UnalignedIterator operator++(int) {
    auto old = *this;
    ++*this;
    return old;
  }
  UnalignedIterator& operator--() {
    p_ -= sizeof(T);
    return *this;
  }
  UnalignedIterator operator--(int) {
    auto old = *this;
    --*this;
    return old;
  }
  UnalignedIterator& operator+=(difference_type n) {
    p_ += n * static_cast<difference_type>(sizeof(T));
    return *this;
  }
  UnalignedIterator& operator-=(difference_type n) { return *this += -n; }
  friend UnalignedIterator operator+(UnalignedIterator a, difference_type n) { return a += n; }
  friend UnalignedIterator operator+(difference_type n, UnalignedIterator a) { return a += n; }
  friend UnalignedIterator operator-(UnalignedIterator a, difference_type n) { return a -= n; }
  friend difference_type operator-(UnalignedIterator a, UnalignedIterator b) {
    return (a.p_ - b.p_) / static_cast<difference_type>(sizeof(T));
  }
  friend bool operator==(UnalignedIterator a, UnalignedIterator b) { return a.p_ == b.p_; }
  friend auto operator<=>(UnalignedIterator a, UnalignedIterator b) { return a.p_ <=> b.p_; }

 private:
  const uint8_t* p_ = nullptr;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t remaining() const { return bytes_.size() - pos_; }
  size_t position() const { return pos_; }
  bool AtEnd() const { return ok() && pos_ == bytes_.size(); }

  uint8_t U8() { return Scalar<uint8_t>(); }
  uint16_t U16() { return Scalar<uint16_t>(); }
  uint32_t U32() { return Scalar<uint32_t>(); }
  int32_t I32() { return Scalar<int32_t>(); }
  uint64_t U64() { return Scalar<uint64_t>(); }
  float F32() { return Scalar<float>(); }
  double F64() { return Scalar<double>(); }

  // A u32-prefixed string of at most `maxBytes`.
  std::string String(uint32_t maxBytes = UINT32_MAX) {
    const uint32_t n = U32();
    if (n > maxBytes) {
      Fail("string of " + std::to_string(n) + " bytes exceeds " + std::to_string(maxBytes));
      return {};
    }
    if (!Has(n)) return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }

  // A u32 count of elements that each take at least `minBytesEach` (> 0) bytes
  // further on; 0 (and failed) when that many cannot fit in what is left.
  uint32_t Count(size_t minBytesEach, const char* what) {
    const uint32_t n = U32();
    if (ok() && n > remaining() / minBytesEach) {
      Fail(std::string(what) + ": count " + std::to_string(n) + " exceeds the data left");
      return 0;
    }
    return ok() ? n : 0;
  }

  // `count` raw elements, copied straight into a vector of that size.
  template <class T>
  bool Array(std::vector<T>& out, size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!ok()) return false;
    if (count > remaining() / sizeof(T)) {
      Fail("array of " + std::to_string(count) + " elements exceeds the data left");
      return false;
    }
    const uint8_t* first = bytes_.data() + pos_;
    out.assign(UnalignedIterator<T>(first), UnalignedIterator<T>(first + count * sizeof(T)));
    pos_ += count * sizeof(T);
    return true;
  }

  // The next `n` bytes without copying; empty (and failed) when they are not there.
  std::span<const uint8_t> Take(size_t n) {
    if (!Has(n)) return {};
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }

 private:
  bool Has(size_t n) {
    if (!ok()) return false;
    if (n > remaining()) {
      Fail("data ends early (needs " + std::to_string(n) + " bytes at " + std::to_string(pos_) + ", " +
           std::to_string(remaining()) + " left)");
      return false;
    }
    return true;
  }
  template <class T>
  T Scalar() {
    T v{};
    if (!Has(sizeof(T))) return v;
    std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace engine::bundle
