#include "pc/chip_noise.h"

#include <cstdlib>

namespace pc {

namespace {
constexpr int32_t kLehmerModulus = 2147483647;  // 2^31 - 1
constexpr int kDiscarded = 310;                 // ten rounds of the 31 words

// One step of the Lehmer sequence, 16807 w mod (2^31 - 1), by Schrage's
// split so that nothing overflows; a negative word (a seed of 2^31 or more
// taken as signed) steps as the C library steps it.
int32_t LehmerStep(int32_t word) {
  const int64_t hi = word / 127773, lo = word % 127773;
  auto next = static_cast<int32_t>(16807 * lo - 2836 * hi);
  if (next < 0) next += kLehmerModulus;
  return next;
}
}  // namespace

AdditiveRandom::AdditiveRandom(uint32_t seed) {
  auto word = static_cast<int32_t>(seed == 0 ? 1 : seed);
  words_[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < kDegree; ++i) {
    word = LehmerStep(word);
    words_[i] = static_cast<uint32_t>(word);
  }
  for (int i = 0; i < kDiscarded; ++i) next();
}

int32_t AdditiveRandom::next() {
  const uint32_t sum = words_[front_] += words_[rear_];
  front_ = (front_ + 1) % kDegree;
  rear_ = (rear_ + 1) % kDegree;
  return static_cast<int32_t>(sum >> 1);
}

// The generator a ChipNoiseScope lends this thread's rand(). The core's
// noise comes through a parameterless C call it makes itself, so only a
// place beside the call can say whose chip is running; per thread, two
// chips on two threads never share it, and nothing is swapped for anyone.
namespace {
thread_local AdditiveRandom* drawing = nullptr;
}  // namespace

ChipNoiseScope::ChipNoiseScope(AdditiveRandom& source) : outer_(drawing) { drawing = &source; }

ChipNoiseScope::~ChipNoiseScope() { drawing = outer_; }

}  // namespace pc

// The core's rand() lands here. On Windows the link is static and the
// linker sends every call of rand() to __wrap_rand (--wrap=rand), the C
// library's own being __real_rand. On Linux the core is a shared library:
// the program's own rand() comes before the C library's for it, and for
// everyone else is exactly the library's (glibc's rand() is its random()),
// srand() included.
#if defined(_WIN32)
extern "C" int __real_rand();  // NOLINT(readability-identifier-naming)
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int __wrap_rand() { return pc::drawing ? pc::drawing->next() : __real_rand(); }
#else
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int rand() noexcept { return pc::drawing ? pc::drawing->next() : static_cast<int>(random()); }
#endif
