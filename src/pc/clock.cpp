#include "pc/clock.h"

namespace pc {

namespace {
constexpr uint64_t kPitHz = 1193182;
constexpr uint64_t kTickDivisor = 65536;
}  // namespace

Clock::Clock(bool realTime) : real_(realTime), start_(std::chrono::steady_clock::now()) {}

uint64_t Clock::now() const {
  if (!real_) return virtualNow_;
  auto d = std::chrono::steady_clock::now() - start_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

void Clock::advanceTo(uint64_t us) {
  if (!real_ && us > virtualNow_) virtualNow_ = us;
}

uint64_t Clock::tickAt(uint64_t us) {
  // ticks = us * PIT / (65536 * 1e6), computed without overflow for centuries.
  unsigned __int128 n = static_cast<unsigned __int128>(us) * kPitHz;
  return static_cast<uint64_t>(n / (kTickDivisor * 1000000ull));
}

uint64_t Clock::tickStart(uint64_t tick) {
  unsigned __int128 n = static_cast<unsigned __int128>(tick) * kTickDivisor * 1000000ull;
  return static_cast<uint64_t>((n + kPitHz - 1) / kPitHz);
}

}  // namespace pc
