// The FM chip's noise generator, and the way the chip's core reaches it.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// An additive feedback generator: words r[i] = r[i-31] + r[i-3] (mod 2^32),
// each draw the new word's top 31 bits. Seeded as Linux's C library seeds
// its random() with a 128-byte state (the 31 words a Lehmer sequence modulo
// 2^31 - 1 from the seed, then 310 draws thrown away), it draws what that
// does, number for number, whatever the host's own C library is.
class AdditiveRandom {
 public:
  explicit AdditiveRandom(uint32_t seed);
  int32_t next();

 private:
  static constexpr int kDegree = 31, kSeparation = 3;
  std::array<uint32_t, kDegree> words_{};
  int front_ = kSeparation, rear_ = 0;
};

// While one lives, the C library's rand() called on this thread draws from
// `source` (the chip's core calls nothing else for its noise); before and
// after, and on every other thread, rand() is the library's own.
class ChipNoiseScope {
 public:
  explicit ChipNoiseScope(AdditiveRandom& source);
  ~ChipNoiseScope();
  ChipNoiseScope(const ChipNoiseScope&) = delete;
  ChipNoiseScope& operator=(const ChipNoiseScope&) = delete;

 private:
  AdditiveRandom* outer_;
};

}  // namespace pc
