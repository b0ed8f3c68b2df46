// The programmable interval timer, channel 0 (ports 40h and 43h): interrupt
// 0 at 1 193 182 / divisor Hz (divisor 0 = 65 536), counted in emulated time.
#pragma once
#include <cstdint>

namespace pc {

class Clock;

class Pit {
 public:
  explicit Pit(const Clock& clock);

  bool handlesPort(uint16_t port) const { return port == 0x40 || port == 0x43; }
  void out8(uint16_t port, uint8_t value);
  uint8_t in8(uint16_t port);

  uint32_t divisor() const { return divisor_ ? divisor_ : 65536; }
  // Channel 0 interrupts that have fallen due since the previous call.
  uint64_t takeInterrupts();

 private:
  const Clock& clock_;
  uint32_t divisor_ = 0;
  uint8_t latchLow_ = 0;
  bool haveLow_ = false;
  bool readHigh_ = false;                 // the next counter read gives the high byte
  uint64_t phaseStartUs_ = 0;             // when the current divisor was loaded
  uint64_t delivered_ = 0;                // interrupts handed out since then
  uint64_t completed(uint64_t us) const;  // periods completed by `us` since the phase start
};

}  // namespace pc
