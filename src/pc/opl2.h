// The OPL2 (YM3812) FM chip at ports 388h (index / status) and 389h (data).
//
// Status (read 388h): bit 7 IRQ, bit 6 timer 1 flag, bit 5 timer 2 flag, low
// bits 06h as on an OPL2. The timers (02h: timer 1 in 80 us steps, 03h:
// timer 2 in 320 us steps, 04h: start bits 0/1, masks 6/5, bit 7 resets the
// flags) run in emulated time. Sound registers take effect at the sample of
// emulated time at which they are written.
#pragma once
#include <cstdint>
#include <memory>

#include "pc/mixer.h"

namespace pc {

class Clock;

class Opl2 : public SoundSource {
 public:
  Opl2(Mixer& mixer, const Clock& clock, bool present);
  ~Opl2() override;

  bool present() const { return present_; }
  bool handlesPort(uint16_t port) const { return present_ && (port == 0x388 || port == 0x389); }
  void out8(uint16_t port, uint8_t value);
  uint8_t in8(uint16_t port);

  // Register contents as last written (for tests).
  uint8_t reg(int index) const { return regs_[index & 0xFF]; }

  void render(int32_t* mix, size_t frames) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Mixer& mixer_;
  const Clock& clock_;
  bool present_;
  uint8_t index_ = 0;
  uint8_t regs_[256] = {};
};

}  // namespace pc
