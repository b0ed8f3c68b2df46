#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

TEST(KeyboardBuffer, HoldsFifteenKeysInOrder) {
  pc::Clock clock(false);
  pc::Bios bios(clock);
  for (int i = 0; i < 20; ++i) {
    bool stored = bios.storeKey(pc::Key{static_cast<uint8_t>('a' + i), 0x1E});
    EXPECT_EQ(stored, i < 15) << i;
  }
  EXPECT_EQ(bios.keysWaiting(), 15);
  for (int i = 0; i < 15; ++i) {
    pc::Key k;
    ASSERT_TRUE(bios.takeKey(k));
    EXPECT_EQ(k.ascii, 'a' + i);
  }
  pc::Key k;
  EXPECT_FALSE(bios.takeKey(k));
}

TEST(KeyboardBuffer, WrapsAroundTheSixteenWords) {
  pc::Clock clock(false);
  pc::Bios bios(clock);
  // Walk the pointers round the ring several times.
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(bios.storeKey(pc::Key{static_cast<uint8_t>(round), 1}));
    ASSERT_TRUE(bios.storeKey(pc::Key{static_cast<uint8_t>(round + 100), 2}));
    pc::Key k;
    ASSERT_TRUE(bios.takeKey(k));
    EXPECT_EQ(k.ascii, round);
    ASSERT_TRUE(bios.takeKey(k));
    EXPECT_EQ(k.ascii, round + 100);
    EXPECT_EQ(bios.keysWaiting(), 0);
  }
}

TEST(KeyboardBuffer, ReadsWordsAProgramWroteIntoTheDataArea) {
  // A program leaves keystrokes for the next one by writing the buffer
  // and both pointers itself.
  pc::Clock clock(false);
  pc::Bios bios(clock);
  bios.poke16(0x1A, 0x1E);
  bios.poke16(0x1E, 0x0B30);  // '0'
  bios.poke16(0x20, 0x320D);  // carriage return as the program's table has it
  bios.poke16(0x1C, 0x22);
  pc::Key k;
  ASSERT_TRUE(bios.takeKey(k));
  EXPECT_EQ(k.word(), 0x0B30);
  ASSERT_TRUE(bios.takeKey(k));
  EXPECT_EQ(k.word(), 0x320D);
  EXPECT_FALSE(bios.takeKey(k));
}

TEST(KeyboardBuffer, StrayPointersNeverReachOutsideTheBuffer) {
  pc::Clock clock(false);
  pc::Bios bios(clock);
  bios.poke16(0x1A, 0xFFFF);
  bios.poke16(0x1C, 0x0003);
  pc::Key k;
  EXPECT_FALSE(bios.takeKey(k));  // both forced to the start: empty
  EXPECT_TRUE(bios.storeKey(pc::Key{'x', 0x2D}));
  ASSERT_TRUE(bios.takeKey(k));
  EXPECT_EQ(k.ascii, 'x');
}

TEST(BiosTicks, CountAt18Point2PerSecond) {
  pc::Clock clock(false);
  pc::Bios bios(clock);
  EXPECT_EQ(bios.ticks(), 0u);
  clock.advanceTo(1000000);
  EXPECT_EQ(bios.ticks(), 18u);
  clock.advanceTo(10 * 1000000ull);
  EXPECT_EQ(bios.ticks(), 182u);
  EXPECT_EQ(bios.peek16(0x6C), 182);
}

TEST(MachineTicks, ReadingTheSameCountTwiceWaitsForTheNextTick) {
  pc::Machine m(pc::MachineConfig{}, nullptr);
  uint32_t t0 = m.tickCount();
  uint32_t t1 = m.tickCount();
  EXPECT_EQ(t1, t0 + 1);
  EXPECT_GE(m.clock.now(), pc::Clock::tickStart(t1));
  // A busy-wait of 36 tick changes takes two seconds, give or take a tick.
  uint64_t start = m.clock.now();
  uint32_t last = m.tickCount();
  for (int changes = 0; changes < 36;) {
    uint32_t t = m.tickCount();
    if (t != last) {
      ++changes;
      last = t;
    }
  }
  double secs = (m.clock.now() - start) / 1e6;
  EXPECT_NEAR(secs, 36 / 18.2065, 0.06);
}

TEST(MachineKeyboard, AnIdlePollAdvancesVirtualTimeByOneMillisecond) {
  pc::Machine m(pc::MachineConfig{}, nullptr);
  pc::Key k;
  EXPECT_FALSE(m.pollKey(k));
  EXPECT_EQ(m.clock.now(), 1000u);
  m.bios.storeKey(pc::Key{'q', 0x10});
  EXPECT_TRUE(m.pollKey(k));
  EXPECT_EQ(k.ascii, 'q');
  EXPECT_EQ(m.clock.now(), 1000u);  // a poll that finds a key takes no time
}

}  // namespace
