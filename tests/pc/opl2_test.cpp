#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/machine.h"

namespace {

struct Rig {
  pc::Machine m;
  std::vector<int16_t> out;
  explicit Rig(bool sound = true) : m(pc::MachineConfig{false, true, sound, false}, nullptr) {
    m.mixer.sink = [this](const int16_t* p, size_t n) { out.insert(out.end(), p, p + 2 * n); };
  }
  void reg(int r, int v) {
    m.out8(0x388, r);
    m.out8(0x389, v);
  }
  uint8_t status() { return m.in8(0x388); }
  void runTo(uint64_t us) {
    m.clock.advanceTo(us);
    m.mixer.catchUp();
  }
  // A plain sine on channel 0: the modulator silent, the carrier at full
  // level, sustained.
  void sineNote(int fnum, int block, int carrierWave = 0) {
    reg(0x20, 0x21);
    reg(0x23, 0x21);
    reg(0x40, 0x3F);
    reg(0x43, 0x00);
    reg(0x60, 0xF0);
    reg(0x63, 0xF0);
    reg(0x80, 0x0F);
    reg(0x83, 0x0F);
    reg(0xE3, carrierWave);
    reg(0xC0, 0x00);
    reg(0xA0, fnum & 0xFF);
    reg(0xB0, 0x20 | block << 2 | fnum >> 8);
  }
};

// Frequency from rising zero crossings of the left channel over [from, to).
double Frequency(const std::vector<int16_t>& s, size_t from, size_t to) {
  size_t first = 0, last = 0, n = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) {
      if (n == 0) first = i;
      last = i;
      ++n;
    }
  }
  return n < 2 ? 0 : (n - 1) * 44100.0 / (last - first);
}

TEST(Opl2, TimerDetectionInEmulatedTime) {
  Rig r;
  r.reg(0x04, 0x60);
  r.reg(0x04, 0x80);
  EXPECT_EQ(r.status() & 0xE0, 0x00);
  r.reg(0x02, 0xFF);
  r.reg(0x04, 0x21);
  r.m.clock.advanceBy(79);
  EXPECT_EQ(r.status() & 0xE0, 0x00) << "timer 1 needs 80 us";
  r.m.clock.advanceBy(1);
  EXPECT_EQ(r.status() & 0xE0, 0xC0);
  r.m.clock.advanceBy(10000);
  EXPECT_EQ(r.status() & 0xE0, 0xC0) << "the flag stays until reset";
  r.reg(0x04, 0x60);
  r.reg(0x04, 0x80);
  EXPECT_EQ(r.status() & 0xE0, 0x00);

  // Timer 2 at 320 us units; a masked timer sets no flag.
  r.reg(0x03, 0xFE);
  r.reg(0x04, 0x42);  // start timer 2, timer 1 masked
  r.m.clock.advanceBy(639);
  EXPECT_EQ(r.status() & 0xE0, 0x00);
  r.m.clock.advanceBy(1);
  EXPECT_EQ(r.status() & 0xE0, 0xA0);
  r.reg(0x04, 0x80);
  r.reg(0x02, 0x00);
  r.reg(0x04, 0x61);  // timer 1 running but masked
  r.m.clock.advanceBy(100000);
  EXPECT_EQ(r.status() & 0xE0, 0x00);
}

TEST(Opl2, NoChipWithoutSound) {
  Rig r(false);
  EXPECT_FALSE(r.m.opl.handlesPort(0x388));
  r.reg(0x04, 0x21);
  r.m.clock.advanceBy(1000);
  EXPECT_EQ(r.m.in8(0x388), 0xFF);
}

TEST(Opl2, RegistersAsLastWritten) {
  Rig r;
  r.reg(0xA5, 0x12);
  r.reg(0xA5, 0x34);
  r.reg(0x02, 0x99);
  EXPECT_EQ(r.m.opl.reg(0xA5), 0x34);
  EXPECT_EQ(r.m.opl.reg(0x02), 0x99);
}

TEST(Opl2, NoteSoundsAtItsPitchOnBothChannels) {
  Rig r;
  r.reg(0x01, 0x20);
  r.sineNote(580, 4);  // 580 x 49716 / 2^16 = 439.99 Hz
  r.runTo(1000000);
  ASSERT_EQ(r.out.size(), 2u * 44100);
  int peak = 0;
  for (size_t i = 0; i < r.out.size(); i += 2) {
    EXPECT_EQ(r.out[i], r.out[i + 1]);
    peak = std::max(peak, std::abs(static_cast<int>(r.out[i])));
  }
  EXPECT_GT(peak, 3000);  // one operator at full level is about +-4 000
  EXPECT_NEAR(Frequency(r.out, 4410, 44100), 440.0, 1.0);
}

TEST(Opl2, WriteTakesEffectAtItsSample) {
  Rig r;
  r.runTo(10000);  // frame 441
  r.sineNote(580, 4);
  r.runTo(20000);
  r.reg(0xB0, 0x00 | 4 << 2 | 2);  // key off at frame 882
  r.runTo(100000);
  for (size_t i = 0; i < 441; ++i) ASSERT_EQ(r.out[2 * i], 0) << i;
  bool sounded = false;
  for (size_t i = 441; i < 441 + 64; ++i) sounded |= r.out[2 * i] != 0;
  EXPECT_TRUE(sounded) << "the key-on sounds within a few samples of its time";
  // Release rate 15 silences the note in a few milliseconds after frame 882.
  int lateBefore = 0, lateAfter = 0;
  for (size_t i = 700; i < 882; ++i) lateBefore = std::max(lateBefore, std::abs(static_cast<int>(r.out[2 * i])));
  for (size_t i = 882 + 441; i < 4410; ++i) lateAfter = std::max(lateAfter, std::abs(static_cast<int>(r.out[2 * i])));
  EXPECT_GT(lateBefore, 3000);
  EXPECT_LT(lateAfter, 50);
}

// With waveform select disabled an OPL2 plays sine waves whatever E0h-F5h
// say; once it is enabled, waveform 1 (half sine) has no negative half.
TEST(Opl2, WaveformSelectNeedsTheEnableBit) {
  auto negatives = [](bool enable) {
    Rig r;
    r.reg(0x01, enable ? 0x20 : 0x00);
    r.sineNote(580, 4, 1);
    r.runTo(200000);
    int n = 0;
    for (size_t i = 4410; i < r.out.size() / 2; ++i) n += r.out[2 * i] < -500;
    return n;
  };
  EXPECT_GT(negatives(false), 1000);
  EXPECT_EQ(negatives(true), 0);
  // Enabling it later applies the waveform already written.
  Rig r;
  r.sineNote(580, 4, 1);
  r.runTo(100000);
  r.reg(0x01, 0x20);
  r.runTo(200000);
  int late = 0;
  for (size_t i = 4410 + 100; i < r.out.size() / 2; ++i) late += r.out[2 * i] < -500;
  EXPECT_EQ(late, 0);
}

TEST(Opl2, RhythmModeDrumsSound) {
  // Each drum key of BDh on its own makes sound.
  for (int bit = 0; bit < 5; ++bit) {
    Rig r;
    r.reg(0x01, 0x20);
    for (int op : {0x10, 0x13, 0x11, 0x14, 0x12, 0x15}) {
      r.reg(0x20 + op, 0x01);
      r.reg(0x40 + op, 0x00);
      r.reg(0x60 + op, 0xF6);
      r.reg(0x80 + op, 0x46);
    }
    for (int ch = 6; ch <= 8; ++ch) {
      r.reg(0xA0 + ch, 0x50);
      r.reg(0xB0 + ch, 0x09);
    }
    r.reg(0xBD, 0x20);
    r.runTo(10000);
    r.reg(0xBD, 0x20 | 1 << bit);
    r.runTo(110000);
    int peak = 0;
    for (size_t i = 0; i < 441; ++i) ASSERT_LE(std::abs(r.out[2 * i]), 16) << "quiet before the key";
    for (size_t i = 441; i < r.out.size() / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(r.out[2 * i])));
    EXPECT_GT(peak, 1000) << "drum bit " << bit;
  }
}

}  // namespace

namespace {

// A long silence (in which the emulation may rest) changes nothing about the
// next note: it sounds from its sample at its pitch.
TEST(Opl2, NoteAfterLongSilence) {
  Rig r;
  r.reg(0x01, 0x20);
  r.runTo(3000000);
  r.sineNote(580, 4);
  r.runTo(4000000);
  const size_t at = 3000000ull * 44100 / 1000000;
  for (size_t i = 0; i < at; ++i) ASSERT_EQ(r.out[2 * i], 0) << i;
  bool sounded = false;
  for (size_t i = at; i < at + 64; ++i) sounded |= r.out[2 * i] != 0;
  EXPECT_TRUE(sounded);
  EXPECT_NEAR(Frequency(r.out, at + 4410, r.out.size() / 2), 440.0, 1.0);
}

}  // namespace
