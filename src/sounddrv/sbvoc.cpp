// SBVOC: the Sound Blaster's DSP, over its ports at the chosen base, and
// voice-file playback by DMA in the background (the walk through the
// blocks is in vocblocks.cpp).
#include "pc/machine.h"
#include "sounddrv/kit.h"
#include "sounddrv/sbdsp.h"

namespace quib {

namespace {
// How often a DSP status bit is polled before the DSP counts as silent.
constexpr int kPollTries = 64;
// The DSP answers a reset within 100 us; the pulse itself must last 3 us.
constexpr uint64_t kResetPulseUs = 3, kResetAnswerUs = 100;
// Time for the test interrupt to arrive.
constexpr uint64_t kIrqWaitUs = 10;

// Reading a port of the card sees it at the present: the interrupts of the
// transfers that ended until now have been taken.
void TakeInterrupts(SoundKit& s) { s.m.in8(s.kit.sbPort + kDspWrite); }

void EndVoice(VoicePlayback& v) {
  v.playing = false;
  v.blockType = 0;
  v.restLeft = 0;
}
}  // namespace

bool DspWrite(SoundKit& s, uint8_t value) {
  const uint16_t port = s.kit.sbPort + kDspWrite;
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
    if (s.m.in8(s.kit.sbPort + kDspReadStatus) & 0x80) {
      value = s.m.in8(s.kit.sbPort + kDspReadData);
      return true;
    }
  }
  return false;
}

void TakeDspInterrupt(SoundKit& s) {
  s.m.in8(s.kit.sbPort + kDspReadStatus);  // acknowledges it
  VoicePlayback& v = s.kit.voice;
  if (v.playing && !NextVoiceTransfer(s)) EndVoice(v);
}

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
  // The test below must see the line itself, not our handler taking it.
  s.sbInterrupt = pc::IrqHook();
  EndVoice(s.kit.voice);
  const uint16_t base = s.kit.sbPort;
  // Reset: a pulse on the reset port, then the DSP says AAh.
  s.m.out8(base + kDspReset, 1);
  s.m.delayMicroseconds(kResetPulseUs);
  s.m.out8(base + kDspReset, 0);
  s.m.delayMicroseconds(kResetAnswerUs);
  uint8_t b = 0;
  if (!DspRead(s, b) || b != 0xAA) return 2;
  // Version: major, minor.
  uint8_t major = 0, minor = 0;
  if (!DspWrite(s, 0xE1) || !DspRead(s, major) || !DspRead(s, minor)) return 2;
  if (major * 256 + minor < 0x0103) return 1;
  // Interrupt test: the DSP raises its line on command F2h; it must be the
  // line we were told. Reading the read-status port acknowledges it.
  s.m.in8(base + kDspReadStatus);
  if (!DspWrite(s, 0xF2)) return 2;
  s.m.delayMicroseconds(kIrqWaitUs);
  const bool raised = s.m.sb.irqRaised(s.kit.sbIrq);
  s.m.in8(base + kDspReadStatus);
  if (!raised) return 3;
  s.sbInterrupt = s.m.hookIrq(s.kit.sbIrq, [&s] { TakeDspInterrupt(s); });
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
  // Halted, the transfer under way plays nothing more; the next one
  // replaces it.
  DspWrite(s, 0xD0);
  EndVoice(s.kit.voice);
  DspWrite(s, 0xD3);
}

int SbPlay(SoundKit& s, const uint8_t* data, size_t size) {
  // Without a card nothing can start: that counts as busy, never as started.
  if (!s.kit.sbReady) return 1;
  TakeInterrupts(s);
  VoicePlayback& v = s.kit.voice;
  if (v.playing) return 1;
  v = VoicePlayback();
  v.data = data;
  v.size = data ? size : 0;
  v.playing = true;
  if (!NextVoiceTransfer(s)) EndVoice(v);
  return 0;
}

int SbStatus(SoundKit& s, int& blockType, int& rate) {
  blockType = 0;
  rate = 0;
  if (!s.kit.sbReady) return 0;
  TakeInterrupts(s);
  const int divisor = 256 - s.kit.sbTimeConstant;
  rate = divisor <= 15 ? 0 : 1000000 / divisor;
  const VoicePlayback& v = s.kit.voice;
  if (!v.playing) return 0;
  blockType = v.blockType;
  // A marker of 0 would read as "idle" while the clip still plays.
  return v.markerSeen && v.marker != 0 ? v.marker : 1;
}

}  // namespace quib
