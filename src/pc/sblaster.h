// The Sound Blaster's digital part: a DSP at base port 220h on interrupt 7
// that plays 8-bit sound fetched by DMA, in emulated time. It knows its
// commands, its DMA channel and its interrupt line; what the sound is (a
// voice file's blocks, say) is the driver's business.
//
// Ports (base + offset): 6 reset (write 1, hold >= 3 us, write 0; the DSP
// then answers AAh), Ah read data, Ch command/data (write) and write-buffer
// status (read, bit 7 clear = ready), Eh read-buffer status (bit 7 set =
// data waiting; reading it also acknowledges the DSP's interrupt). A read
// of any port sees the card at the clock's present.
// Commands: E1h version (3.02), E0h identify, D1h/D3h speaker on/off,
// D8h speaker status, D0h/D4h halt/continue the transfer, F2h raise the
// interrupt, 40h time constant, 14h single-cycle 8-bit DMA output of
// length + 1 bytes (low byte first) from the memory given by setDma(), 80h
// silence for length + 1 samples. Either transfer raises the interrupt when
// it is done.
//
// The DSP's sample clock keeps running through the interrupt at a
// transfer's end: a transfer the interrupt's handler starts follows the one
// that ended at the next sample, so a driver that chains its blocks from
// the interrupt plays them without a gap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "pc/mixer.h"

namespace pc {

class Clock;

class SoundBlaster : public SoundSource {
 public:
  static constexpr uint16_t kBase = 0x220;
  static constexpr int kIrq = 7;
  // The most bytes one transfer plays (a 16-bit length + 1).
  static constexpr size_t kMaxTransfer = 65536;

  SoundBlaster(Mixer& mixer, const Clock& clock, bool present);
  ~SoundBlaster() override;

  bool present() const { return present_; }
  bool handlesPort(uint16_t port) const;
  void out8(uint16_t port, uint8_t value);
  uint8_t in8(uint16_t port);

  // ---- DMA channel 1 ----
  // The memory the DMA controller is programmed with, for command 14h. It
  // stays the caller's and must live while a transfer plays from it.
  void setDma(const uint8_t* data, size_t size);
  // The program whose memory is being played has ended, and its memory with
  // it: the transfer ends and the DMA channel forgets that memory, without
  // rendering from it again (what was due since the last rendering is
  // silent).
  void release();

  struct Status {
    bool playing = false;  // a transfer is under way (halted or not)
    uint8_t timeConstant = 0;
    bool speaker = false;
    bool paused = false;
    // Playbacks begun since power-on: transfers started while the DSP was
    // idle (a transfer that follows the one before from its interrupt
    // continues a playback), and the mixer's frame at which the last began.
    uint64_t starts = 0;
    uint64_t startFrame = 0;
  };
  // Where the card stands at the clock's present.
  Status status();

  // ---- The interrupt line ----
  // True while the card holds interrupt request `line` raised (only its own
  // line, 7, ever is). Reading base + Eh, or ackIrq(), drops it.
  bool irqRaised(int line) const;
  void ackIrq();
  // Where the line goes: called whenever the card raises it, at the moment
  // it does (the end of a transfer falls inside render()).
  std::function<void()> onIrq;

  void render(int32_t* mix, size_t frames) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Mixer& mixer_;
  const Clock& clock_;
  bool present_;
};

}  // namespace pc
