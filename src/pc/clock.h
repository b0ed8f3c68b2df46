// The machine's one clock, in microseconds since power-on.
//
// It moves only when the machine moves it: an idle poll, a wait, a busy-wait
// on the BIOS tick count (Machine::sleepUntil). Headless it is free to move
// at once. In real time (with a window) it moves the same way but never
// ahead of the host's clock: the machine waits for the host where it would
// pass it. Either way the programs see the same times, and everything that
// has a notion of time (BIOS ticks, the PIT, the sound devices' sample
// positions) derives it from here, so a headless run is deterministic and a
// window plays what the headless recording holds.
#pragma once
#include <cstdint>
#include <functional>

namespace pc {

class Clock {
 public:
  // The host's time in microseconds, from any origin (tests give their own;
  // by default the monotonic clock).
  using HostTime = std::function<uint64_t()>;

  explicit Clock(bool realTime, HostTime hostTime = {});

  bool realTime() const { return real_; }
  uint64_t now() const { return now_; }

  // Move forward to `us` (never backwards). In real time the machine keeps
  // it within the host's clock.
  void advanceTo(uint64_t us) {
    if (us > now_) now_ = us;
  }
  void advanceBy(uint64_t us) { advanceTo(now() + us); }

  // Real time: the host's clock on this clock's scale (0 at power-on), read
  // afresh, and as it was last read (no read of the host's clock). Headless
  // the host's time is the clock's own.
  uint64_t readHost();
  uint64_t hostSeen() const { return real_ ? hostSeen_ : now_; }
  // A time of the host's clock, as its source gives it, on this clock's
  // scale, and back.
  uint64_t fromHost(uint64_t hostUs) const { return hostUs > start_ ? hostUs - start_ : 0; }
  uint64_t toHost(uint64_t us) const { return us + start_; }
  // Real time: the host held the machine for `us` of its time (it replaced
  // the sound device between two programs). The machine owes nothing for
  // it: the host's clock is taken to have stood still as long, so the
  // machine neither runs through that time at once nor skips it (either
  // would reach the new device as a burst of sound it must then keep as
  // latency, or lose).
  void holdHost(uint64_t us);

  // The BIOS clock tick: 1 193 182 / 65 536 Hz, about 18.2 a second.
  static uint64_t tickAt(uint64_t us);
  static uint64_t tickStart(uint64_t tick);  // first microsecond of `tick`

 private:
  bool real_;
  uint64_t now_ = 0;
  HostTime hostTime_;
  uint64_t start_ = 0;     // the host's time at power-on
  uint64_t hostSeen_ = 0;  // readHost() when last called
};

}  // namespace pc
