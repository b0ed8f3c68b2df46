// The Sound Blaster's digital part: a DSP at base port 220h (interrupt 7)
// that plays 8-bit sound handed to it by DMA, here as a Creative Voice File
// block chain, in emulated time.
//
// Ports (base + offset): 6 reset (write 1, hold >= 3 us, write 0; the DSP
// then answers AAh), Ah read data, Ch command/data (write) and write-buffer
// status (read, bit 7 clear = ready), Eh read-buffer status (bit 7 set =
// data waiting; reading it also acknowledges the DSP's interrupt).
// Commands: E1h version (3.02), E0h identify, D1h/D3h speaker on/off,
// D8h speaker status, D0h/D4h pause/continue DMA, F2h raise the interrupt,
// 40h time constant, 14h single-cycle 8-bit DMA output from the buffer
// given by setDma().
#pragma once
#include <cstddef>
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

  // ---- The DMA hand-off ----
  // Plays a Creative Voice File block chain (the blocks after the file
  // header) from now on, in emulated time. Block types: 0 end, 1 sound
  // (time constant, pack 0 = 8-bit PCM, samples), 2 more samples, 3 silence,
  // 4 marker, 5 text, 6 repeat start (count, FFFFh endless), 7 repeat end;
  // any other is stepped over by its length. Nothing outside
  // [data, data + size) is read: a chain that runs past it ends there. The
  // buffer stays the caller's and must live while it plays.
  void startVoc(const uint8_t* data, size_t size);
  // Stops playback at once (the speaker setting is left as it is).
  void stop();
  // The program whose memory is being played has ended, and its memory with
  // it: playback ends and the DMA channel forgets that memory, without
  // rendering from it again (what was due since the last rendering is
  // silent).
  void release();
  struct Status {
    bool playing = false;
    int blockType = 0;         // type of the block sounding; 0 when idle
    bool markerSeen = false;   // a marker block was passed in this playback
    uint16_t marker = 0;       // the last marker's value
    uint8_t timeConstant = 0;  // the DSP's current time constant
    bool speaker = false;
    bool paused = false;
    uint64_t starts = 0;      // playbacks begun since power-on
    uint64_t startFrame = 0;  // the mixer's frame at which the last one began
  };
  // Where playback stands at the clock's present.
  Status status();
  // The memory the DMA channel is programmed with, for command 14h.
  void setDma(const uint8_t* data, size_t size);

  // ---- The interrupt line ----
  // True while the card holds interrupt request `line` raised (only its own
  // line, 7, ever is). Reading base + Eh, or ackIrq(), drops it.
  bool irqRaised(int line) const;
  void ackIrq();

  void render(int32_t* mix, size_t frames) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Mixer& mixer_;
  const Clock& clock_;
  bool present_;
};

}  // namespace pc
