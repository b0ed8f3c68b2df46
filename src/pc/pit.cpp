#include "pc/pit.h"

#include "pc/clock.h"

namespace pc {

namespace {
constexpr uint64_t kPitHz = 1193182;
}

Pit::Pit(const Clock& clock) : clock_(clock), phaseStartUs_(clock.now()) {}

void Pit::out8(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    // Mode byte: channel (bits 7-6), access (5-4), mode (3-1), BCD (0).
    // Only channel 0 with low-then-high access is wired; a new access
    // setting starts the byte sequence over.
    if ((value >> 6) == 0 && ((value >> 4) & 3) == 3) haveLow_ = readHigh_ = false;
    return;
  }
  if (port != 0x40) return;
  if (!haveLow_) {
    latchLow_ = value;
    haveLow_ = true;
    return;
  }
  haveLow_ = false;
  divisor_ = static_cast<uint32_t>(latchLow_ | value << 8);
  // The counter starts over with the new divisor now.
  phaseStartUs_ = clock_.now();
  delivered_ = 0;
}

uint8_t Pit::in8(uint16_t port) {
  if (port != 0x40) return 0xFF;
  // The counter counts down from the divisor; reads give its low byte,
  // then its high byte.
  unsigned __int128 counts = static_cast<unsigned __int128>(clock_.now() - phaseStartUs_) * kPitHz / 1000000u;
  uint32_t d = divisor();
  uint32_t left = (d - static_cast<uint32_t>(counts % d)) & 0xFFFF;
  readHigh_ = !readHigh_;
  return static_cast<uint8_t>(readHigh_ ? left & 0xFF : left >> 8);
}

uint64_t Pit::completed(uint64_t us) const {
  // Periods completed since the divisor was loaded, from the exact count of
  // input clocks: no rounding accumulates however often this is asked.
  if (us < phaseStartUs_) return 0;
  unsigned __int128 clocks = static_cast<unsigned __int128>(us - phaseStartUs_) * kPitHz;
  return static_cast<uint64_t>(clocks / (static_cast<unsigned __int128>(divisor()) * 1000000u));
}

uint64_t Pit::takeInterrupts() {
  uint64_t total = completed(clock_.now());
  uint64_t n = total - delivered_;
  delivered_ = total;
  return n;
}

}  // namespace pc
