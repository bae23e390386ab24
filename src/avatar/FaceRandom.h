// A small seeded random source for the faces' own life (splitmix64): the same
// seed gives the same sequence on every machine, so runs repeat. The seed of
// an avatar comes from something stable about it, such as its user id.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavo {

class FaceRandom {
 public:
  explicit FaceRandom(uint64_t seed = 0) : state_(seed) {}

  // FNV-1a of the text.
  static uint64_t SeedOf(std::string_view text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
      h ^= c;
      h *= 1099511628211ull;
    }
    return h;
  }

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
  }

 private:
  uint64_t state_;
};

}  // namespace tavo
