// The OPL2 is emulated by libadplug's Woody core (the OPL emulation of
// DOSBox), kept in OPL2 mode: only bank 0 is ever written (register 105h,
// the NEW bit, stays 0), so the chip behaves as the YM3812 it is compatible
// with. It renders at the mixer's rate, in mono, which goes to both sides.
// On the background music it sounds as the Nuked OPL3 core does (the same
// level and spectrum to within a fraction of a decibel below 8 kHz) for a
// fifth of the CPU time; bench/README.md has the figures.
//
// The one OPL2 feature an OPL3 lacks in that mode is the waveform-select
// enable bit (register 01h bit 5): an OPL2 plays sine waves whatever E0h-F5h
// hold while it is clear. This wrapper keeps that rule by handing the core
// waveform 0 while the bit is clear and the real values once it is set, and
// only ever the OPL2's four waveforms (bits 0-1).
//
// The core does not model the two timers; they are done here, in emulated
// time, since programs detect the chip by them.
#include "pc/opl2.h"

#include <adplug/wemuopl.h>

#include <vector>

#include "pc/chip_noise.h"
#include "pc/clock.h"
#include "pc/sample_pairs.h"

namespace pc {

namespace {
constexpr uint64_t kTimer1UnitUs = 80;
constexpr uint64_t kTimer2UnitUs = 320;
// Status bits.
constexpr uint8_t kIrq = 0x80, kFlag1 = 0x40, kFlag2 = 0x20;
// The low bits of an OPL2's status read as 06h (an OPL3 reads 00h there,
// which is how programs tell the two apart).
constexpr uint8_t kOpl2Id = 0x06;
// A chip with every key off whose output has been exactly 0 this long is
// silent until it is written to again, so its emulation may rest: every
// envelope is then releasing and already below what the output resolves.
// (What rests with it, the tremolo and vibrato oscillators and the noise
// generator, has no audible phase.) This keeps an idle machine cheap.
constexpr uint64_t kQuietFrames = 8192;

// E0h-F5h, without the gaps (offsets 6, 7, 0Eh, 0Fh) that no operator uses.
bool isWaveReg(int r) { return r >= 0xE0 && r <= 0xF5 && (r & 7) < 6; }

// The core's noise (the snare, hi-hat and cymbal) comes from the C
// library's rand(). Each chip has a generator of its own, which rand()
// draws from while the core runs (ChipNoiseScope): the chip's drums depend
// on its own history alone, and nobody else's rand() on the chip nor the
// chip on theirs. The generator is the one Linux's C library has, seeded
// with 1 as the library is at the start: a new chip's drums sound the same
// in every session and on every host, as they always have on Linux.
constexpr uint32_t kNoiseSeed = 1;

// One of the two timers: it counts up from its register value in steps of
// `unitUs` and overflows at 256, reloading, so it overflows every
// (256 - value) units from its start. An overflow while unmasked sets its
// flag, which stays until an IRQ reset.
struct OplTimer {
  uint64_t unitUs = 0;
  bool run = false, mask = false;
  uint64_t start = 0;  // when it was started
  uint64_t since = 0;  // overflows before this were already looked at

  // True when an unmasked overflow fell in (since, now]; looks no further
  // back than that afterwards.
  bool overflowed(uint8_t value, uint64_t now) {
    bool hit = false;
    if (run && !mask && now > since) {
      const uint64_t period = (256 - value) * unitUs;
      hit = (now - start) / period > (since - start) / period;
    }
    since = now;
    return hit;
  }
};

}  // namespace

struct Opl2::Impl {
  AdditiveRandom noise{kNoiseSeed};
  CWemuopl core{Mixer::kRate, true, false};  // 16-bit mono
  std::vector<short> buf;
  OplTimer t1{kTimer1UnitUs}, t2{kTimer2UnitUs};
  uint8_t flags = 0;
  uint64_t quiet = 0;  // frames of exact silence since the last write

  void collect(const uint8_t* regs, uint64_t now) {
    if (t1.overflowed(regs[2], now)) flags |= kFlag1;
    if (t2.overflowed(regs[3], now)) flags |= kFlag2;
  }
};

Opl2::Opl2(Mixer& mixer, const Clock& clock, bool present)
    : impl_(std::make_unique<Impl>()), mixer_(mixer), clock_(clock), present_(present) {
  ChipNoiseScope noise(impl_->noise);
  impl_->core.init();
  if (present_) mixer_.attach(this);
}

Opl2::~Opl2() {
  if (present_) mixer_.remove(this);
}

void Opl2::out8(uint16_t port, uint8_t value) {
  if (!present_) return;
  if (port == 0x388) {
    index_ = value;
    return;
  }
  Impl& t = *impl_;
  uint64_t now = clock_.now();
  const int r = index_;
  switch (r) {
    case 0x02:
    case 0x03:
      regs_[r] = value;
      return;
    case 0x04: {
      // What the timers did up to now counts under the old settings.
      t.collect(regs_, now);
      regs_[r] = value;
      if (value & 0x80) {
        // IRQ reset: clears the flags; the other bits are not taken.
        t.flags = 0;
        return;
      }
      const bool s1 = value & 0x01, s2 = value & 0x02;
      if (s1 && !t.t1.run) t.t1.start = now;
      if (s2 && !t.t2.run) t.t2.start = now;
      t.t1.run = s1;
      t.t2.run = s2;
      t.t1.mask = value & 0x40;
      t.t2.mask = value & 0x20;
      return;
    }
    default:
      break;
  }
  // A sound register: everything up to this moment sounds as before.
  mixer_.catchUp();
  ChipNoiseScope noise(t.noise);
  t.quiet = 0;
  const uint8_t old = regs_[r];
  regs_[r] = value;
  if (r == 0x01) {
    t.core.write(r, value);
    if ((old ^ value) & 0x20) {
      bool enable = value & 0x20;
      for (int w = 0xE0; w <= 0xF5; ++w)
        if (isWaveReg(w)) t.core.write(w, enable ? regs_[w] & 3 : 0);
    }
    return;
  }
  if (isWaveReg(r)) {
    t.core.write(r, (regs_[1] & 0x20) ? value & 3 : 0);
    return;
  }
  t.core.write(r, value);
}

// Every port of the chip reads as its status register.
uint8_t Opl2::in8(uint16_t /*port*/) {
  if (!present_) return 0xFF;
  Impl& t = *impl_;
  t.collect(regs_, clock_.now());
  return static_cast<uint8_t>((t.flags ? kIrq : 0) | t.flags | kOpl2Id);
}

void Opl2::render(int32_t* mix, size_t frames) {
  Impl& t = *impl_;
  if (t.quiet >= kQuietFrames) {
    bool keysOff = !(regs_[0xBD] & 0x20) || !(regs_[0xBD] & 0x1F);
    for (int ch = 0; ch < 9 && keysOff; ++ch) keysOff = !(regs_[0xB0 + ch] & 0x20);
    if (keysOff) return;
  }
  if (t.buf.size() < frames) t.buf.resize(frames);
  ChipNoiseScope noise(t.noise);
  t.core.update(t.buf.data(), static_cast<int>(frames));
  // The OPL2 is mono; it goes to both sides.
  t.quiet = AddMonoToBoth(t.buf.data(), mix, frames) ? t.quiet + frames : 0;
}

}  // namespace pc
