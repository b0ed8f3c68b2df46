#include <gtest/gtest.h>

#include "flow/state.h"
#include "pc/machine.h"
#include "sounddrv/kit.h"

namespace {

using quib::State;

struct Rig {
  pc::Machine m;
  State s;
  Rig() : m(pc::MachineConfig{}, nullptr), s(m, "") {}
  int remaining() {
    int n = 0;
    quib::TimerPoll(s, n);
    // TimerPoll takes the due flag; the tests that look at it call TimerPoll
    // themselves.
    return n;
  }
};

// 1 193 182 / 6218 = 191.89 interrupts a second (a MIDI tick at division 96
// and 120 beats a minute).
TEST(Timer, Divisor6218CountsItsTicks) {
  Rig r;
  quib::TimerInstall(r.s, 1, 1);
  quib::TimerSetRate(r.s, 6218);
  EXPECT_EQ(r.m.pit.divisor(), 6218u);
  quib::TimerSetCount(r.s, 10000);
  r.m.clock.advanceBy(1000000);
  EXPECT_EQ(r.remaining(), 10000 - 191);
  r.m.clock.advanceBy(9000000);
  EXPECT_EQ(r.remaining(), 10000 - 1918);
}

TEST(Timer, ReachingZeroRaisesTheEventOnce) {
  Rig r;
  quib::TimerInstall(r.s, 1, 1);
  quib::TimerSetRate(r.s, 6218);
  quib::TimerSetCount(r.s, 10);
  const uint64_t t0 = r.m.clock.now();
  r.m.clock.advanceTo(t0 + 9 * 6218 * 1000000ull / 1193182 + 10);  // 9 ticks
  EXPECT_FALSE(quib::TimerEventPending(r.s));
  r.m.clock.advanceTo(t0 + 10 * 6218 * 1000000ull / 1193182 + 10);  // 10 ticks
  EXPECT_TRUE(quib::TimerEventPending(r.s));
  EXPECT_FALSE(quib::TimerEventPending(r.s));
  int remaining = -1;
  EXPECT_EQ(quib::TimerPoll(r.s, remaining), 1);
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(quib::TimerPoll(r.s, remaining), 0);
  // Ticks go on counting while the event waits: lost time.
  r.m.clock.advanceBy(5 * 6218 * 1000000ull / 1193182 + 10);
  EXPECT_EQ(r.remaining(), -5);
}

TEST(Timer, WithoutRaiseEventOnlyTheDueFlag) {
  Rig r;
  quib::TimerInstall(r.s, 1, 0);
  quib::TimerSetRate(r.s, 1193);
  quib::TimerSetCount(r.s, 5);
  r.m.clock.advanceBy(10000);
  EXPECT_FALSE(quib::TimerEventPending(r.s));
  int remaining = 0;
  EXPECT_EQ(quib::TimerPoll(r.s, remaining), 1);
}

TEST(Timer, AddCount) {
  struct Case {
    int lost, add, expected;
  } cases[] = {
      {0, 48, 48},  // on time
      {5, 48, 43},  // 5 ticks late: the next delay is shorter
      {10, 3, 1},   // later than the delay: next tick
      {3, 3, 1},    // exactly used up: next tick too
      {0, 40000, 32767},
  };
  for (const Case& c : cases) {
    Rig r;
    quib::TimerInstall(r.s, 1, 1);
    quib::TimerSetRate(r.s, 1193);  // about 1 kHz
    quib::TimerSetCount(r.s, 1);
    const uint64_t t0 = r.m.clock.now();
    // One tick reaches 0, then `lost` more.
    r.m.clock.advanceTo(t0 + (1 + c.lost) * 1193 * 1000000ull / 1193182 + 5);
    int remaining = 0;
    ASSERT_EQ(quib::TimerPoll(r.s, remaining), 1);
    ASSERT_EQ(remaining, -c.lost);
    quib::TimerAddCount(r.s, c.add);
    EXPECT_EQ(r.remaining(), c.expected) << c.lost << " + " << c.add;
  }
}

TEST(Timer, NothingCountsWhileNotHooked) {
  Rig r;
  quib::TimerSetRate(r.s, 1193);
  quib::TimerSetCount(r.s, 5);
  r.m.clock.advanceBy(100000);
  EXPECT_FALSE(quib::TimerEventPending(r.s));
  EXPECT_EQ(r.remaining(), 5);
  // Hooking starts counting from then, not from the past.
  quib::TimerInstall(r.s, 1, 1);
  EXPECT_EQ(r.remaining(), 5);
  r.m.clock.advanceBy(2000);
  EXPECT_EQ(r.remaining(), 3);
  // Unhooking stops it and gives the BIOS its rate back.
  quib::TimerInstall(r.s, 0, 0);
  EXPECT_EQ(r.m.pit.divisor(), 65536u);
  r.m.clock.advanceBy(100000);
  EXPECT_EQ(r.remaining(), 3);
}

// A music-like loop: every time the event comes, the next one is set 48
// ticks on. Over ten seconds the events keep the timer's pace exactly.
TEST(Timer, EventsKeepPaceOverTime) {
  Rig r;
  quib::TimerInstall(r.s, 1, 1);
  quib::TimerSetRate(r.s, 6218);
  quib::TimerSetCount(r.s, 48);
  int events = 0;
  for (uint64_t t = 0; t < 10000000; t += 7000) {  // check points every 7 ms
    r.m.clock.advanceTo(t);
    if (quib::TimerEventPending(r.s)) {
      int remaining = 0;
      if (quib::TimerPoll(r.s, remaining)) {
        ++events;
        quib::TimerAddCount(r.s, 48);
      }
    }
  }
  EXPECT_EQ(events, 1918 / 48);  // 1918 ticks in 9.993 s
  // Changing the rate keeps the ticks already counted.
  Rig q;
  quib::TimerInstall(q.s, 1, 1);
  quib::TimerSetRate(q.s, 11932);  // 100 Hz
  quib::TimerSetCount(q.s, 1000);
  q.m.clock.advanceBy(55000);     // 5 ticks
  quib::TimerSetRate(q.s, 1193);  // 1 kHz
  q.m.clock.advanceBy(10000);     // 10 ticks
  EXPECT_EQ(q.remaining(), 1000 - 15);
}

}  // namespace
