/*
 * Puts host time on the machine's scale by subtracting the reading taken at construction, and
 * converts between microseconds and BIOS ticks in 128-bit integers.
 */
#include "pc/clock.h"

#include <chrono>
#include <utility>

namespace pc {

namespace {
constexpr uint64_t kPitHz = 1193182;
constexpr uint64_t kTickDivisor = 65536;

uint64_t MonotonicUs() {
  auto d = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}
}  // namespace

Clock::Clock(bool realTime, HostTime hostTime) : real_(realTime) {
  if (!real_) return;
  hostTime_ = hostTime ? std::move(hostTime) : HostTime(&MonotonicUs);
  start_ = hostTime_();
}

uint64_t Clock::readHost() {
  if (!real_) return now_;
  const uint64_t t = hostTime_();
  // Never backwards, whatever the source does.
  if (t > start_ && t - start_ > hostSeen_) hostSeen_ = t - start_;
  return hostSeen_;
}

void Clock::holdHost(uint64_t us) {
  if (!real_) return;
  start_ += us;
  // readHost() never lowers this value, so it must shift here, though not below now_: with now_
  // 100 and hostSeen_ 150, holding 30 gives 120, holding 80 gives 100.
  hostSeen_ = hostSeen_ > now_ + us ? hostSeen_ - us : now_;
}

uint64_t Clock::tickAt(uint64_t us) {
  // ticks = us * PIT / (65536 * 1e6), computed without overflow for centuries.
  unsigned __int128 n = static_cast<unsigned __int128>(us) * kPitHz;
  return static_cast<uint64_t>(n / (kTickDivisor * 1000000ull));
}

uint64_t Clock::tickStart(uint64_t tick) {
  unsigned __int128 n = static_cast<unsigned __int128>(tick) * kTickDivisor * 1000000ull;
  // Rounded up so tickAt() gives `tick` back: tick 1 begins at about 54925.4, so 54926.
  return static_cast<uint64_t>((n + kPitHz - 1) / kPitHz);
}

}  // namespace pc
