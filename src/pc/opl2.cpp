// The OPL2 is emulated by the Nuked OPL3 core of libadplug, kept in OPL2
// compatibility mode: only bank 0 is ever written (register 105h, the NEW
// bit, stays 0), so the chip behaves as the YM3812 it is compatible with.
// The one OPL2 feature an OPL3 lacks in that mode is the waveform-select
// enable bit (register 01h bit 5): an OPL2 plays sine waves whatever E0h-F5h
// hold while it is clear. This wrapper keeps that rule by handing the core
// waveform 0 while the bit is clear and the real values once it is set.
//
// The core does not model the two timers; they are done here, in emulated
// time, since programs detect the chip by them.
#include "pc/opl2.h"

#include <adplug/nemuopl.h>

#include <vector>

#include "pc/clock.h"

namespace pc {

namespace {
constexpr uint64_t kTimer1UnitUs = 80;
constexpr uint64_t kTimer2UnitUs = 320;
// Status bits.
constexpr uint8_t kIrq = 0x80, kFlag1 = 0x40, kFlag2 = 0x20;
// The low bits of an OPL2's status read as 06h (an OPL3 reads 00h there,
// which is how programs tell the two apart).
constexpr uint8_t kOpl2Id = 0x06;

// E0h-F5h, without the gaps (offsets 6, 7, 0Eh, 0Fh) that no operator uses.
bool isWaveReg(int r) { return r >= 0xE0 && r <= 0xF5 && (r & 7) < 6; }
}  // namespace

struct Opl2::Impl {
  CNemuopl core{Mixer::kRate};
  std::vector<short> buf;
  // Timers: when each was started (the overflow period counts from there),
  // whether it runs, whether it is masked, and the flags it has set.
  bool run1 = false, run2 = false, mask1 = false, mask2 = false;
  uint64_t start1 = 0, start2 = 0;
  uint8_t flags = 0;
};

Opl2::Opl2(Mixer& mixer, const Clock& clock, bool present)
    : impl_(std::make_unique<Impl>()), mixer_(mixer), clock_(clock), present_(present) {
  impl_->core.init();
  if (present_) mixer_.attach(this);
}

Opl2::~Opl2() {
  if (present_) mixer_.remove(this);
}

// Sets the flag of every running, unmasked timer whose first overflow has
// come by now. The timers reload and keep running, but the flag stays set
// until it is reset, so only the first overflow matters.
static uint8_t timerFlags(bool run, bool mask, uint64_t start, uint64_t periodUs, uint64_t now, uint8_t bit) {
  return (run && !mask && now >= start + periodUs) ? bit : 0;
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
      // Collect what the timers did up to now under the old settings.
      t.flags |= timerFlags(t.run1, t.mask1, t.start1, (256 - regs_[2]) * kTimer1UnitUs, now, kFlag1);
      t.flags |= timerFlags(t.run2, t.mask2, t.start2, (256 - regs_[3]) * kTimer2UnitUs, now, kFlag2);
      regs_[r] = value;
      if (value & 0x80) {
        // IRQ reset: clears the flags; the other bits are not taken.
        t.flags = 0;
        return;
      }
      t.mask1 = value & 0x40;
      t.mask2 = value & 0x20;
      bool s1 = value & 0x01, s2 = value & 0x02;
      if (s1 && !t.run1) t.start1 = now;
      if (s2 && !t.run2) t.start2 = now;
      t.run1 = s1;
      t.run2 = s2;
      return;
    }
    default:
      break;
  }
  // A sound register: everything up to this moment sounds as before.
  mixer_.catchUp();
  const uint8_t old = regs_[r];
  regs_[r] = value;
  if (r == 0x01) {
    t.core.write(r, value);
    if ((old ^ value) & 0x20) {
      bool enable = value & 0x20;
      for (int w = 0xE0; w <= 0xF5; ++w)
        if (isWaveReg(w)) t.core.write(w, enable ? regs_[w] : 0);
    }
    return;
  }
  if (isWaveReg(r)) {
    t.core.write(r, (regs_[1] & 0x20) ? value : 0);
    return;
  }
  t.core.write(r, value);
}

uint8_t Opl2::in8(uint16_t port) {
  if (!present_) return 0xFF;
  Impl& t = *impl_;
  uint64_t now = clock_.now();
  uint8_t f = t.flags;
  f |= timerFlags(t.run1, t.mask1, t.start1, (256 - regs_[2]) * kTimer1UnitUs, now, kFlag1);
  f |= timerFlags(t.run2, t.mask2, t.start2, (256 - regs_[3]) * kTimer2UnitUs, now, kFlag2);
  return static_cast<uint8_t>((f ? kIrq : 0) | f | kOpl2Id);
}

void Opl2::render(int32_t* mix, size_t frames) {
  Impl& t = *impl_;
  if (t.buf.size() < frames * 2) t.buf.resize(frames * 2);
  t.core.update(t.buf.data(), static_cast<int>(frames));
  // The OPL2 is mono; the core (stereo, both channels equal in OPL2 mode)
  // gives it on the left. It goes to both sides.
  for (size_t i = 0; i < frames; ++i) {
    int32_t v = t.buf[2 * i];
    mix[2 * i] += v;
    mix[2 * i + 1] += v;
  }
}

}  // namespace pc
