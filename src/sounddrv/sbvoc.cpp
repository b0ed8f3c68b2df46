// SBVOC: the Sound Blaster's DSP, over its ports at the chosen base, and
// voice-file playback by DMA in the background.
#include "pc/machine.h"
#include "sounddrv/kit.h"

namespace quib {

namespace {
constexpr int kReset = 0x6, kReadData = 0xA, kWrite = 0xC, kReadStatus = 0xE;
// How often a DSP status bit is polled before the DSP counts as silent.
constexpr int kPollTries = 64;
// The DSP answers a reset within 100 us; the pulse itself must last 3 us.
constexpr uint64_t kResetPulseUs = 3, kResetAnswerUs = 100;
// Time for the test interrupt to arrive.
constexpr uint64_t kIrqWaitUs = 10;

bool DspWrite(SoundKit& s, uint8_t value) {
  const uint16_t port = s.kit.sbPort + kWrite;
  for (int i = 0; i < kPollTries; ++i) {
    if (!(s.m.in8(port) & 0x80)) {
      s.m.out8(port, value);
      return true;
    }
  }
  return false;
}

bool DspRead(SoundKit& s, uint8_t& value) {
  for (int i = 0; i < kPollTries; ++i) {
    if (s.m.in8(s.kit.sbPort + kReadStatus) & 0x80) {
      value = s.m.in8(s.kit.sbPort + kReadData);
      return true;
    }
  }
  return false;
}
}  // namespace

int SbSetPort(SoundKit& s, int port) {
  if (port < 0x210 || port > 0x260 || (port & 0xF) != 0) return -1;
  s.kit.sbPort = static_cast<uint16_t>(port);
  return 0;
}

int SbSetIrq(SoundKit& s, int irq) {
  if (irq != 2 && irq != 3 && irq != 5 && irq != 7) return -1;
  s.kit.sbIrq = irq;
  return 0;
}

int SbInit(SoundKit& s) {
  s.kit.sbReady = false;
  const uint16_t base = s.kit.sbPort;
  // Reset: a pulse on the reset port, then the DSP says AAh.
  s.m.out8(base + kReset, 1);
  s.m.delayMicroseconds(kResetPulseUs);
  s.m.out8(base + kReset, 0);
  s.m.delayMicroseconds(kResetAnswerUs);
  uint8_t b = 0;
  if (!DspRead(s, b) || b != 0xAA) return 2;
  // Version: major, minor.
  uint8_t major = 0, minor = 0;
  if (!DspWrite(s, 0xE1) || !DspRead(s, major) || !DspRead(s, minor)) return 2;
  if (major * 256 + minor < 0x0103) return 1;
  // Interrupt test: the DSP raises its line on command F2h; it must be the
  // line we were told. Reading the read-status port acknowledges it.
  s.m.in8(base + kReadStatus);
  if (!DspWrite(s, 0xF2)) return 2;
  s.m.delayMicroseconds(kIrqWaitUs);
  const bool raised = s.m.sb.irqRaised(s.kit.sbIrq);
  s.m.in8(base + kReadStatus);
  if (!raised) return 3;
  DspWrite(s, 0xD1);
  s.kit.sbReady = true;
  return 0;
}

void SbSpeaker(SoundKit& s, int on) {
  if (!s.kit.sbReady) return;
  DspWrite(s, on ? 0xD1 : 0xD3);
}

void SbStop(SoundKit& s) {
  if (!s.kit.sbReady) return;
  s.m.sb.stop();
  DspWrite(s, 0xD3);
}

int SbPlay(SoundKit& s, const uint8_t* data, size_t size) {
  // Without a card nothing can start: that counts as busy, never as started.
  if (!s.kit.sbReady) return 1;
  if (s.m.sb.status().playing) return 1;
  s.m.sb.startVoc(data, size);
  return 0;
}

int SbStatus(SoundKit& s, int& blockType, int& rate) {
  blockType = 0;
  rate = 0;
  if (!s.kit.sbReady) return 0;
  const pc::SoundBlaster::Status st = s.m.sb.status();
  const int divisor = 256 - st.timeConstant;
  rate = divisor <= 15 ? 0 : 1000000 / divisor;
  if (!st.playing) return 0;
  blockType = st.blockType;
  // A marker of 0 would read as "idle" while the clip still plays.
  return st.markerSeen && st.marker != 0 ? st.marker : 1;
}

}  // namespace quib
