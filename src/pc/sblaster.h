// The Sound Blaster's digital part: a DSP at base port 220h (interrupt 7)
// that plays 8-bit sound handed to it by DMA, here as a Creative Voice File
// block chain, in emulated time.
#pragma once
#include <cstdint>
#include <memory>

#include "pc/mixer.h"

namespace pc {

class Clock;

class SoundBlaster : public SoundSource {
 public:
  static constexpr uint16_t kBase = 0x220;
  static constexpr int kIrq = 7;

  SoundBlaster(Mixer& mixer, const Clock& clock, bool present);
  ~SoundBlaster() override;

  bool present() const { return present_; }
  bool handlesPort(uint16_t port) const;
  void out8(uint16_t port, uint8_t value);
  uint8_t in8(uint16_t port);

  void render(int32_t* mix, size_t frames) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Mixer& mixer_;
  const Clock& clock_;
  bool present_;
};

}  // namespace pc
