// FMMUSIC: the OPL2 at 388h (index) / 389h (data), by voice.
//
// Register layout of the chip: each of the 9 channels has two operators,
// the modulator at offset 0, 1, 2, 8, 9, 0Ah, 10h, 11h, 12h (by channel) and
// the carrier 3 above it; operator registers are 20h, 40h, 60h, 80h, E0h +
// offset, channel registers A0h, B0h, C0h + channel. In rhythm mode (BDh
// bit 5) channels 6-8 make the five drums: bass drum = both operators of
// channel 6, snare = carrier of channel 7 (14h), tom-tom = modulator of
// channel 8 (12h), cymbal = carrier of channel 8 (15h), hi-hat = modulator
// of channel 7 (11h); their keys are BDh bits 4..0.
//
// Every field is written read-modify-write against a shadow of what was
// last written, since the chip's registers cannot be read back.
#include <cmath>

#include "pc/machine.h"
#include "sounddrv/kit.h"

namespace quib {

namespace {
constexpr uint16_t kIndexPort = 0x388, kDataPort = 0x389;
constexpr int kModOp[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
constexpr int kCarrierDelta = 3;
// Percussive voices 7-10 (snare, tom-tom, cymbal, hi-hat): their operator
// and the channel it belongs to.
constexpr int kDrumOp[4] = {0x14, 0x12, 0x15, 0x11};
constexpr int kDrumChannel[4] = {7, 8, 8, 7};
constexpr int kRhythmReg = 0xBD;
constexpr double kOplClockHz = 49716.0;  // the chip's sample rate (3.58 MHz / 72)

void FmWrite(SoundKit& s, int reg, int value) {
  s.kit.fmShadow[reg & 0xFF] = static_cast<uint8_t>(value);
  if ((reg >= 0xB0 && reg <= 0xB8 && (value & 0x20)) || (reg == 0xBD && (value & 0x1F))) s.kit.fmKeyed = true;
  s.m.out8(kIndexPort, static_cast<uint8_t>(reg));
  s.m.out8(kDataPort, static_cast<uint8_t>(value));
}

void FmBits(SoundKit& s, int reg, int mask, int bits) {
  FmWrite(s, reg, (s.kit.fmShadow[reg] & ~mask) | (bits & mask));
}

int TopVoice(const SoundKit& s) { return s.kit.percussive ? 10 : 8; }
bool VoiceOk(const SoundKit& s, int v) { return v >= 0 && v <= TopVoice(s); }
bool SingleOperator(const SoundKit& s, int v) { return s.kit.percussive && v >= 7; }
int ChannelOf(const SoundKit& s, int v) { return SingleOperator(s, v) ? kDrumChannel[v - 7] : v; }
bool DrumKey(const SoundKit& s, int v) { return s.kit.percussive && v >= 6; }
int DrumBit(int v) { return 1 << (10 - v); }

// An operator field of `width` bits at `shift` in register `base` + operator
// offset; value = modulator byte + 256 x carrier byte, bit 7 of a byte
// leaving that operator alone.
void OperatorField(SoundKit& s, int v, int value, int base, int shift, int width) {
  if (!VoiceOk(s, v)) return;
  const int mask = ((1 << width) - 1) << shift;
  auto put = [&](int op, int byte) {
    if (byte & 0x80) return;
    FmBits(s, base + op, mask, (byte & ((1 << width) - 1)) << shift);
  };
  const int mod = value & 0xFF, car = (value >> 8) & 0xFF;
  if (SingleOperator(s, v)) {
    put(kDrumOp[v - 7], mod);
  } else {
    put(kModOp[v], mod);
    put(kModOp[v] + kCarrierDelta, car);
  }
}

void ChannelField(SoundKit& s, int v, int n, int shift, int width) {
  if (!VoiceOk(s, v)) return;
  const int mask = ((1 << width) - 1) << shift;
  FmBits(s, 0xC0 + ChannelOf(s, v), mask, (n & ((1 << width) - 1)) << shift);
}

void ChipBit(SoundKit& s, int reg, int bit, bool on) { FmBits(s, reg, bit, on ? bit : 0); }

// How long the fastest release takes to run out (the emulated chip needs
// under a millisecond, a real one about two), kept short so that the
// hand-off keeps its timing.
constexpr uint64_t kLetGoUs = 3000;

// Clearing a chip whose notes still sound freezes them where they are: the
// F-numbers go to 0, so the oscillators stop mid-wave, and the rates go to
// 0, so the envelopes hold, while the total levels go to 0, full strength.
// What comes out is a step of direct current that fades over a second, a
// thump. So every key is let go first, with each operator's fastest
// release, and the envelopes are given the time to run out.
void LetEveryNoteGo(SoundKit& s) {
  for (int ch = 0; ch <= 8; ++ch) FmBits(s, 0xB0 + ch, 0x20, 0);
  FmBits(s, kRhythmReg, 0x1F, 0);
  for (int ch = 0; ch <= 8; ++ch) {
    FmBits(s, 0x80 + kModOp[ch], 0x0F, 0x0F);
    FmBits(s, 0x80 + kModOp[ch] + kCarrierDelta, 0x0F, 0x0F);
  }
  s.m.delayMicroseconds(kLetGoUs);
}
}  // namespace

int FmReset(SoundKit& s) {
  // Only notes of ours can be sounding (each run of the program starts
  // with the chip as the last one left it, silent).
  if (s.kit.fmPresent && s.kit.fmKeyed) LetEveryNoteGo(s);
  for (int r = 0x01; r <= 0xF5; ++r) FmWrite(s, r, 0);
  s.kit.fmKeyed = false;
  s.kit.percussive = false;
  // The chip's timers tell whether it is there: with the timers reset the
  // status shows no flag; timer 1 started at FFh overflows after 80 us and
  // sets its flag and the IRQ bit.
  FmWrite(s, 0x04, 0x60);  // mask both timers
  FmWrite(s, 0x04, 0x80);  // reset the flags
  const uint8_t s1 = s.m.in8(kIndexPort);
  FmWrite(s, 0x02, 0xFF);
  FmWrite(s, 0x04, 0x21);  // start timer 1, timer 2 masked
  s.m.delayMicroseconds(100);
  const uint8_t s2 = s.m.in8(kIndexPort);
  FmWrite(s, 0x04, 0x60);
  FmWrite(s, 0x04, 0x80);
  s.kit.fmPresent = (s1 & 0xE0) == 0x00 && (s2 & 0xE0) == 0xC0;
  return s.kit.fmPresent ? 0 : -1;
}

void FmSetPercussive(SoundKit& s, int on) {
  const bool p = on != 0;
  // Changing the mode lets go of every drum.
  FmBits(s, kRhythmReg, 0x3F, p ? 0x20 : 0x00);
  if (p) {
    // In rhythm mode channels 6-8 are keyed by BDh only.
    for (int ch = 6; ch <= 8; ++ch) FmBits(s, 0xB0 + ch, 0x20, 0);
  }
  s.kit.percussive = p;
}

void FmSetWaveEnable(SoundKit& s, int on) { ChipBit(s, 0x01, 0x20, on != 0); }
void FmSetCsm(SoundKit& s, int on) { ChipBit(s, 0x08, 0x80, on == 1); }
void FmSetNoteSelect(SoundKit& s, int on) { ChipBit(s, 0x08, 0x40, on == 1); }
void FmSetAmDepth(SoundKit& s, int on) { ChipBit(s, kRhythmReg, 0x80, on == 1); }
void FmSetVibDepth(SoundKit& s, int on) { ChipBit(s, kRhythmReg, 0x40, on == 1); }

void FmSetAm(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x20, 7, 1); }
void FmSetVib(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x20, 6, 1); }
void FmSetEgType(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x20, 5, 1); }
void FmSetKsr(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x20, 4, 1); }
void FmSetMult(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x20, 0, 4); }
void FmSetKsl(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x40, 6, 2); }
void FmSetLevel(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x40, 0, 6); }
void FmSetAttack(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x60, 4, 4); }
void FmSetDecay(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x60, 0, 4); }
void FmSetSustain(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x80, 4, 4); }
void FmSetRelease(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0x80, 0, 4); }
void FmSetWave(SoundKit& s, int v, int value) { OperatorField(s, v, value, 0xE0, 0, 2); }

void FmSetFeedback(SoundKit& s, int v, int n) { ChannelField(s, v, n, 1, 3); }
void FmSetConnection(SoundKit& s, int v, int n) { ChannelField(s, v, n, 0, 1); }

void FmKey(SoundKit& s, int v, int on) {
  if (!VoiceOk(s, v)) return;
  if (DrumKey(s, v)) {
    const int bit = DrumBit(v);
    if (on) {
      // A drum sounds on the key's rising edge: one still held is let go
      // first so that every stroke is heard.
      if (s.kit.fmShadow[kRhythmReg] & bit) FmBits(s, kRhythmReg, bit, 0);
      FmBits(s, kRhythmReg, bit, bit);
    } else {
      FmBits(s, kRhythmReg, bit, 0);
    }
    return;
  }
  FmBits(s, 0xB0 + v, 0x20, on ? 0x20 : 0);
}

void FmSetPitch(SoundKit& s, int v, int note, int key, int bend, int range) {
  if (v < 0 || v > 8 || !VoiceOk(s, v)) return;
  // Pitch in 1/16 semitone: the bend (8192 = none) moves it by up to
  // `range` semitones either way.
  const int bendSteps = ((bend - 8192) * range * 16 + 4096) >> 13;
  int pitch = note * 16 + bendSteps;
  if (pitch < 0) pitch = 0;
  if (pitch > 95 * 16 + 15) pitch = 95 * 16 + 15;
  // Equal temperament, note 57 = 440 Hz. The chip sounds
  // f = F x 49716 / 2^(20 - block); the lowest block that keeps F within
  // its 10 bits gives the finest steps.
  const double hz = 440.0 * std::exp2((pitch / 16.0 - 57.0) / 12.0);
  int block = 0, fnum = 0;
  for (block = 0; block <= 7; ++block) {
    fnum = static_cast<int>(std::lround(hz * std::exp2(20 - block) / kOplClockHz));
    if (fnum <= 1023) break;
  }
  if (block > 7) {
    block = 7;
    fnum = 1023;
  }
  const int bReg = 0xB0 + v;
  const bool drum = DrumKey(s, v);
  if (key == 0) {
    if (drum) {
      FmKey(s, v, 0);
    } else {
      FmBits(s, bReg, 0x20, 0);
    }
  }
  int keyBit = 0;
  if (!drum) keyBit = key == 1 ? 0x20 : key == 0 ? 0 : (s.kit.fmShadow[bReg] & 0x20);
  FmWrite(s, 0xA0 + v, fnum & 0xFF);
  FmWrite(s, bReg, (s.kit.fmShadow[bReg] & 0xC0) | keyBit | block << 2 | fnum >> 8);
  if (key == 1 && drum) FmKey(s, v, 1);
}

}  // namespace quib
