/*
 * Drives the FM part of the sound kit against an emulated OPL chip and checks which register bits
 * each call changes. The kit keeps a shadow copy of the registers, because a setter changes only
 * some bits of a byte and has to put the others back. Most tests therefore reset the chip, call
 * setters and compare the chip's registers, and in places the shadow, with worked-out values.
 * FmReset comes first in nearly all of them, as it detects the chip and zeroes the registers. The
 * last test follows one note through to the mixer's output and measures its frequency.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "flow/state.h"
#include "pc/machine.h"
#include "sounddrv/kit.h"

namespace {

using quib::SoundKit;
using quib::State;

struct Rig {
  // The machine must stay declared before the state: members are built in declaration order, and
  // the state's constructor is given the machine.
  pc::Machine m;
  State s;
  explicit Rig(bool sound = true) : m(pc::MachineConfig{false, true, sound}, nullptr), s(m, "") {}
  // Reads the chip itself, not the kit's shadow, so a test can tell the two apart.
  uint8_t reg(int r) const { return m.opl.reg(r); }
};

TEST(FmReset, FindsTheChipAndClearsIt) {
  Rig r;
  // Voice 0's levels live in registers 0x40 and 0x43, inside the range checked below, so a level
  // set before the reset must not survive it.
  quib::FmSetLevel(r.s, 0, 0x2A15);
  EXPECT_EQ(quib::FmReset(r.s), 0);
  EXPECT_TRUE(r.s.kit.fmPresent);
  for (int i = 0x20; i <= 0xF5; ++i) {
    ASSERT_EQ(r.reg(i), 0) << i;
    ASSERT_EQ(r.s.kit.fmShadow[i], 0) << i;
  }
  EXPECT_EQ(r.reg(0x04), 0x80) << "detection leaves the timers reset";
  EXPECT_GE(r.m.clock.now(), 80u) << "it waited for timer 1";
}

TEST(FmReset, NoChipWithoutSound) {
  Rig r(false);
  EXPECT_EQ(quib::FmReset(r.s), -1);
  EXPECT_FALSE(r.s.kit.fmPresent);
}

// Operator setters: value = modulator + 256 x carrier, bit 7 of a byte
// leaves that operator alone, other bits of the register are kept.
TEST(FmOperators, HitTheirRegistersAndBits) {
  using Setter = void (*)(SoundKit&, int, int);
  // The low byte of value is for the modulator, the high byte for the carrier, whose register is
  // three higher. Level 0x2A15 on voice 6 turns 0xC0 into 0xD5, keeping the top two bits, and 0x00
  // into 0x2A. Values too wide for the field are masked: 0x1F in the four-bit mult field becomes
  // 0x0F.
  struct Case {
    const char* name;
    Setter set;
    int voice, value;
    int modReg, modBefore, modAfter;
    int carReg, carBefore, carAfter;
  } cases[] = {
      {"am", quib::FmSetAm, 0, 0x0100, 0x20, 0x0F, 0x0F, 0x23, 0x00, 0x80},
      {"vib", quib::FmSetVib, 1, 0x0001, 0x21, 0x00, 0x40, 0x24, 0x40, 0x00},
      {"eg type", quib::FmSetEgType, 2, 0x0101, 0x22, 0x00, 0x20, 0x25, 0x00, 0x20},
      {"ksr", quib::FmSetKsr, 3, 0x0100, 0x28, 0xFF, 0xEF, 0x2B, 0x00, 0x10},
      {"mult", quib::FmSetMult, 4, 0x0305, 0x29, 0xF0, 0xF5, 0x2C, 0xFF, 0xF3},
      {"ksl", quib::FmSetKsl, 5, 0x0201, 0x2A + 0x20, 0x3F, 0x7F, 0x2D + 0x20, 0x00, 0x80},
      {"level", quib::FmSetLevel, 6, 0x2A15, 0x50, 0xC0, 0xD5, 0x53, 0x00, 0x2A},
      {"level, carrier only", quib::FmSetLevel, 7, 0x2A80, 0x51, 0x11, 0x11, 0x54, 0x40, 0x6A},
      {"level, modulator only", quib::FmSetLevel, 8, 0x8007, 0x52, 0x00, 0x07, 0x55, 0x33, 0x33},
      {"attack", quib::FmSetAttack, 8, 0x0A0F, 0x72, 0x03, 0xF3, 0x75, 0x00, 0xA0},
      {"decay", quib::FmSetDecay, 0, 0x0A0F, 0x60, 0x50, 0x5F, 0x63, 0xF0, 0xFA},
      {"sustain", quib::FmSetSustain, 1, 0x0C02, 0x81, 0x0F, 0x2F, 0x84, 0x00, 0xC0},
      {"release", quib::FmSetRelease, 2, 0x0C02, 0x82, 0x00, 0x02, 0x85, 0x70, 0x7C},
      {"wave", quib::FmSetWave, 3, 0x0302, 0xE8, 0x00, 0x02, 0xEB, 0x00, 0x03},
      {"wider than the field", quib::FmSetMult, 0, 0x1F1F, 0x20, 0x00, 0x0F, 0x23, 0x00, 0x0F},
  };
  for (const Case& c : cases) {
    Rig r;
    // Give the registers their "before" contents through the kit's own
    // writes, so the shadow knows them.
    quib::FmReset(r.s);
    // Only the shadow is changed here; the chip still holds the zeros of the reset. The bits a
    // setter keeps can thus come only from the shadow, and the checks on the chip below prove that
    // they do.
    r.s.kit.fmShadow[c.modReg] = static_cast<uint8_t>(c.modBefore);
    r.s.kit.fmShadow[c.carReg] = static_cast<uint8_t>(c.carBefore);
    c.set(r.s, c.voice, c.value);
    EXPECT_EQ(r.s.kit.fmShadow[c.modReg], c.modAfter) << c.name;
    EXPECT_EQ(r.s.kit.fmShadow[c.carReg], c.carAfter) << c.name;
    // What reached the chip is what the shadow says, for every operator
    // that was written.
    if (c.modAfter != c.modBefore) {
      // Checked only when the value changed: otherwise the chip may rightly hold either the
      // shadow's value or the reset's zero.
      EXPECT_EQ(r.reg(c.modReg), c.modAfter) << c.name;
    }
    if (c.carAfter != c.carBefore) {
      EXPECT_EQ(r.reg(c.carReg), c.carAfter) << c.name;
    }
    if (c.value & 0x80) {
      // The chip still shows zero although the shadow was given another value, as 0x11 in the
      // carrier-only level case, so a write of the unchanged byte would be noticed.
      EXPECT_EQ(r.reg(c.modReg), 0) << c.name << ": never written";
    }
    if (c.value & 0x8000) {
      EXPECT_EQ(r.reg(c.carReg), 0) << c.name << ": never written";
    }
  }
}

TEST(FmOperators, PercussiveVoicesUseTheirSingleOperator) {
  struct Case {
    int voice, reg;
  } cases[] = {{7, 0x54}, {8, 0x52}, {9, 0x55}, {10, 0x51}};
  for (const Case& c : cases) {
    Rig r;
    quib::FmReset(r.s);
    quib::FmSetPercussive(r.s, 1);
    // A voice with a single operator takes the low byte, whichever register it uses; the 0x3F in
    // the high byte must not turn up in any of the level registers.
    quib::FmSetLevel(r.s, c.voice, 0x3F00 | 0x21);
    for (int i = 0x40; i <= 0x55; ++i) EXPECT_EQ(r.reg(i), i == c.reg ? 0x21 : 0) << c.voice << " " << i;
    quib::FmSetFeedback(r.s, c.voice, 3);
    // Feedback belongs to the channel, not the operator: voices 7 and 10 share channel 7, voices 8
    // and 9 share channel 8. The value sits one bit up, so 3 becomes 0x06.
    EXPECT_EQ(r.reg(c.voice == 7 || c.voice == 10 ? 0xC7 : 0xC8), 0x06);
  }
  // Voice 6 is the bass drum: both operators of channel 6.
  Rig r;
  quib::FmReset(r.s);
  quib::FmSetPercussive(r.s, 1);
  quib::FmSetLevel(r.s, 6, 0x0102);
  EXPECT_EQ(r.reg(0x50), 0x02);
  EXPECT_EQ(r.reg(0x53), 0x01);
}

TEST(FmOperators, VoicesAboveTheTopAreIgnored) {
  Rig r;
  quib::FmReset(r.s);
  uint8_t before[256];
  std::copy(r.s.kit.fmShadow, r.s.kit.fmShadow + 256, before);
  // In melodic mode the voices run from 0 to 8, so 9 and 10 are out of range here although they
  // are valid in percussive mode.
  for (int v : {9, 10, 11, -1}) {
    quib::FmSetLevel(r.s, v, 0x1111);
    quib::FmSetFeedback(r.s, v, 7);
    quib::FmKey(r.s, v, 1);
    quib::FmSetPitch(r.s, v, 57, 1, 8192, 1);
  }
  EXPECT_TRUE(std::equal(before, before + 256, r.s.kit.fmShadow));
  // In percussive mode 9 and 10 exist; voices above 8 have no pitch.
  quib::FmSetPercussive(r.s, 1);
  quib::FmSetPitch(r.s, 9, 57, 1, 8192, 1);
  // Only the rhythm mode bit is set: the key-on passed with the pitch must not strike the drum of
  // voice 9.
  EXPECT_EQ(r.reg(0xBD), 0x20);
  quib::FmKey(r.s, 11, 1);
  EXPECT_EQ(r.reg(0xBD), 0x20);
}

TEST(FmChannel, FeedbackAndConnection) {
  Rig r;
  quib::FmReset(r.s);
  // Feedback fills bits 1 to 3 and connection bit 0 of the same register, so each setter has to
  // keep the other's bits: 5 gives 0x0A, and connection 1 makes it 0x0B. Feedback 9 is cut to 1,
  // which gives 0x02 plus the connection bit.
  quib::FmSetFeedback(r.s, 3, 5);
  EXPECT_EQ(r.reg(0xC3), 0x0A);
  quib::FmSetConnection(r.s, 3, 1);
  EXPECT_EQ(r.reg(0xC3), 0x0B);
  quib::FmSetFeedback(r.s, 3, 9);  // 3 bits
  EXPECT_EQ(r.reg(0xC3), 0x03);
  quib::FmSetConnection(r.s, 3, 0);
  EXPECT_EQ(r.reg(0xC3), 0x02);
}

TEST(FmChip, BitsSetByOne) {
  using Setter = void (*)(SoundKit&, int);
  struct Case {
    Setter set;
    int reg, bit;
    bool anyNonZero;
  } cases[] = {
      {quib::FmSetWaveEnable, 0x01, 0x20, true},  {quib::FmSetCsm, 0x08, 0x80, false},
      {quib::FmSetNoteSelect, 0x08, 0x40, false}, {quib::FmSetAmDepth, 0xBD, 0x80, false},
      {quib::FmSetVibDepth, 0xBD, 0x40, false},
  };
  for (const Case& c : cases) {
    Rig r;
    quib::FmReset(r.s);
    c.set(r.s, 1);
    EXPECT_EQ(r.reg(c.reg), c.bit);
    // The bit is still set from the call before, so for the setters that accept only 1 as on, a 2
    // has to clear it.
    c.set(r.s, 2);
    EXPECT_EQ(r.reg(c.reg), c.anyNonZero ? c.bit : 0);
    c.set(r.s, 0);
    EXPECT_EQ(r.reg(c.reg), 0);
  }
}

TEST(FmPitch, BlockAndFNumber) {
  // The bend is centred on 8192 and range is the number of semitones at full bend: 12288 with
  // range 1 gives (12288 - 8192) / 8192 = half a semitone. The frequency is fnum x 49716 / 2^(20 -
  // block), so one block lower halves it.
  struct Case {
    int note, bend, range;
    int block, fnum;
  } cases[] = {
      {57, 8192, 1, 4, 580},    // 440 Hz: 580 x 49716 / 2^16 = 439.99
      {0, 8192, 1, 0, 345},     // 16.35 Hz
      {95, 8192, 1, 7, 651},    // 3951 Hz
      {57, 16383, 2, 4, 651},   // up two semitones: 493.9 Hz
      {57, 0, 12, 3, 580},      // down an octave: 220 Hz
      {57, 12288, 1, 4, 597},   // half a semitone up: 452.9 Hz
      {95, 16383, 12, 7, 687},  // clamped at 95 15/16: 4169 Hz
      {0, 0, 12, 0, 345},       // clamped at 0
      {1977, 8192, 1, 7, 687},  // no note yet (a reset's 1977): the top
  };
  for (const Case& c : cases) {
    Rig r;
    quib::FmReset(r.s);
    quib::FmSetPitch(r.s, 2, c.note, 1, c.bend, c.range);
    EXPECT_EQ(r.reg(0xA2), c.fnum & 0xFF) << c.note << " " << c.bend;
    // Bit 5 is the key, bits 2 to 4 the block and bits 0 and 1 the top of the F-number. For note
    // 57, 580 is 0x244, which puts 0x44 in the low register and 0x20 + 0x10 + 0x02 = 0x32 here.
    EXPECT_EQ(r.reg(0xB2), 0x20 | c.block << 2 | c.fnum >> 8) << c.note << " " << c.bend;
  }
}

TEST(FmPitch, KeyHandling) {
  Rig r;
  quib::FmReset(r.s);
  quib::FmSetPitch(r.s, 0, 57, 1, 8192, 1);
  EXPECT_EQ(r.reg(0xB0), 0x32);
  // The key argument is 1 for on, 0 for off and -1 to leave it alone. The note moves from 57 to
  // 45, so the block drops from 4 to 3 and the register must change while its key bit stays.
  quib::FmSetPitch(r.s, 0, 45, -1, 8192, 1);  // unchanged: still on
  EXPECT_EQ(r.reg(0xB0), 0x2E);
  quib::FmSetPitch(r.s, 0, 57, 0, 8192, 1);
  EXPECT_EQ(r.reg(0xB0), 0x12);
  quib::FmSetPitch(r.s, 0, 45, -1, 8192, 1);  // unchanged: still off
  EXPECT_EQ(r.reg(0xB0), 0x0E);
}

TEST(FmKey, MelodicAndPercussive) {
  Rig r;
  quib::FmReset(r.s);
  quib::FmKey(r.s, 3, 1);
  EXPECT_EQ(r.reg(0xB3), 0x20);
  quib::FmKey(r.s, 3, 0);
  EXPECT_EQ(r.reg(0xB3), 0x00);
  quib::FmKey(r.s, 7, 1);  // melodic: channel 7
  EXPECT_EQ(r.reg(0xB7), 0x20);

  quib::FmSetPercussive(r.s, 1);
  EXPECT_EQ(r.reg(0xBD), 0x20);
  EXPECT_EQ(r.reg(0xB7), 0x00) << "rhythm mode lets go of channels 6-8";
  const int bits[] = {0x10, 0x08, 0x04, 0x02, 0x01};  // bass drum .. hi-hat
  for (int v = 6; v <= 10; ++v) {
    quib::FmKey(r.s, v, 1);
    EXPECT_EQ(r.reg(0xBD), 0x20 | bits[v - 6]) << v;
    quib::FmKey(r.s, v, 0);
    EXPECT_EQ(r.reg(0xBD), 0x20) << v;
  }
  quib::FmKey(r.s, 5, 1);
  EXPECT_EQ(r.reg(0xB5), 0x20) << "voices 0-5 stay melodic";
  // Pitch with key on for 7 and 8 strikes the snare and the tom-tom.
  quib::FmSetPitch(r.s, 8, 48, 1, 8192, 1);
  quib::FmSetPitch(r.s, 7, 55, 1, 8192, 1);
  // Voice 8 sets 0x04 and voice 7 sets 0x08 in the rhythm register; the key bits of their own
  // channels stay clear, or the drums would sound as melodic notes as well.
  EXPECT_EQ(r.reg(0xBD), 0x20 | 0x04 | 0x08);
  EXPECT_EQ(r.reg(0xB7) & 0x20, 0);
  EXPECT_EQ(r.reg(0xB8) & 0x20, 0);
  quib::FmSetPitch(r.s, 8, 24, 0, 8192, 1);
  EXPECT_EQ(r.reg(0xBD), 0x20 | 0x08);
  quib::FmSetPercussive(r.s, 0);
  // The snare's bit was still set, so leaving percussive mode has to drop the drum keys along with
  // the mode bit.
  EXPECT_EQ(r.reg(0xBD), 0x00);
}

// From the kit to the loudspeaker: a default-like voice at note 57 is heard
// at 440 Hz.
TEST(FmSound, NoteThroughTheKitSoundsAt440Hz) {
  Rig r;
  std::vector<int16_t> out;
  // The sink gets n stereo frames, which are 2 x n samples.
  r.m.mixer.sink = [&](const int16_t* p, size_t n) { out.insert(out.end(), p, p + 2 * n); };
  quib::FmReset(r.s);
  quib::FmSetWaveEnable(r.s, 1);
  quib::FmSetMult(r.s, 0, 0x0101);
  // The sustaining envelope holds the tone for as long as the key is down, so it is still there in
  // the part measured.
  quib::FmSetEgType(r.s, 0, 0x0101);
  quib::FmSetLevel(r.s, 0, 0x003F);  // modulator silent: a sine
  quib::FmSetAttack(r.s, 0, 0x0F0F);
  quib::FmSetConnection(r.s, 0, 0);
  quib::FmSetPitch(r.s, 0, 57, 1, 8192, 1);
  r.m.clock.advanceBy(500000);
  r.m.mixer.catchUp();
  // Only the last 11025 frames, a quarter of a second, are measured, which leaves out the start of
  // the note.
  size_t from = out.size() / 2 - 11025, first = 0, last = 0, n = 0;
  for (size_t i = from; i < out.size() / 2; ++i)
    if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0) {
      if (!n) first = i;
      last = i;
      ++n;
    }
  // Guards the division below: with a single crossing, first and last would be equal.
  ASSERT_GT(n, 2u);
  // n rising crossings of the left channel enclose n - 1 whole periods, about 110 of them in a
  // quarter of a second at 440 Hz.
  EXPECT_NEAR((n - 1) * 44100.0 / (last - first), 440.0, 1.0);
}

}  // namespace
