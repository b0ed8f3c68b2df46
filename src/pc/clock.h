// The machine's one clock, in microseconds since power-on.
//
// With a window it follows the host's monotonic clock; headless it is
// virtual and moves only when the machine is told to (an idle poll, a wait,
// a busy-wait on the BIOS tick count). Everything that has a notion of time
// (BIOS ticks, the PIT, the sound devices' sample positions) derives it from
// here, so a headless run is deterministic.
#pragma once
#include <chrono>
#include <cstdint>

namespace pc {

class Clock {
 public:
  explicit Clock(bool realTime);

  bool realTime() const { return real_; }
  uint64_t now() const;

  // Virtual time only: move forward to `us` (never backwards).
  void advanceTo(uint64_t us);
  void advanceBy(uint64_t us) { advanceTo(now() + us); }

  // The BIOS clock tick: 1 193 182 / 65 536 Hz, about 18.2 a second.
  static uint64_t tickAt(uint64_t us);
  static uint64_t tickStart(uint64_t tick);  // first microsecond of `tick`

 private:
  bool real_;
  uint64_t virtualNow_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace pc
