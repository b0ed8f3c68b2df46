/*
 * Programs the timer chip through its ports, moves a simulated clock forward and checks how many
 * interrupts have fallen due. The expected counts are whole periods, floor(us x 1193182 / divisor
 * / 1000000), and taking them empties the count.
 */
#include "pc/pit.h"

#include <gtest/gtest.h>

#include "pc/clock.h"

namespace {

// Sends the mode byte, then the divisor low byte first. A divisor of 0 sends two zero bytes, which
// count as 65536.
void Load(pc::Pit& pit, uint32_t divisor) {
  pit.out8(0x43, 0x36);
  pit.out8(0x40, divisor & 0xFF);
  pit.out8(0x40, (divisor >> 8) & 0xFF);
}

TEST(Pit, CountsPeriodsOfTheDivisor) {
  struct Case {
    uint32_t divisor;
    uint64_t us, expected;
  } cases[] = {
      {0, 1000000, 18},                                   // 65 536: the BIOS clock
      {6218, 1000000, 191},                               // 191.89 Hz
      {6218, 10000000, 1918},     {1193, 1000000, 1000},  // 1000.15 Hz
      {65520, 3600000000, 65559},                         // 65 559.45
      {1, 1000000, 1193182},
  };
  for (const Case& c : cases) {
    pc::Clock clock(false);
    pc::Pit pit(clock);
    Load(pit, c.divisor);
    EXPECT_EQ(pit.divisor(), c.divisor ? c.divisor : 65536u);
    clock.advanceTo(c.us);
    EXPECT_EQ(pit.takeInterrupts(), c.expected) << c.divisor << " " << c.us;
    EXPECT_EQ(pit.takeInterrupts(), 0u);
  }
}

TEST(Pit, AskingOftenDoesNotDrift) {
  pc::Clock clock(false);
  pc::Pit pit(clock);
  Load(pit, 6218);
  uint64_t sum = 0;
  for (uint64_t t = 0; t <= 10000000; t += 997) {
    clock.advanceTo(t);
    sum += pit.takeInterrupts();
  }
  // The loop's last step lands on 9999910, so the final 90 us are asked for separately.
  clock.advanceTo(10000000);
  sum += pit.takeInterrupts();
  EXPECT_EQ(sum, 1918u);  // floor(10 s x 1 193 182 / 6218)
}

TEST(Pit, NewDivisorRestartsThePhase) {
  pc::Clock clock(false);
  pc::Pit pit(clock);
  Load(pit, 11932);        // 100 Hz
  clock.advanceTo(15000);  // 1.5 periods
  EXPECT_EQ(pit.takeInterrupts(), 1u);
  Load(pit, 11932);  // the half period is lost: counting starts over
  // One period is 10000.15 us. Had the old phase survived, an interrupt would have come near 20000
  // and this would read 1.
  clock.advanceTo(15000 + 9999);
  EXPECT_EQ(pit.takeInterrupts(), 0u);
  clock.advanceTo(15000 + 10001);
  EXPECT_EQ(pit.takeInterrupts(), 1u);
  Load(pit, 1193);  // 1 kHz from here
  clock.advanceTo(15000 + 10001 + 500000);
  EXPECT_EQ(pit.takeInterrupts(), 500u);
  // Only the second byte of a divisor loads it.
  pit.out8(0x43, 0x36);
  pit.out8(0x40, 0x00);
  EXPECT_EQ(pit.divisor(), 1193u);
  pit.out8(0x40, 0x10);
  EXPECT_EQ(pit.divisor(), 0x1000u);
}

}  // namespace
