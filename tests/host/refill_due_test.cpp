// The window's machine writes the sound ring a lead before each time the
// device comes for a period: never later (the ring would run dry), never a
// read skipped, never a wake in the past (a busy loop).
#include "host/refill_due.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kPeriod = 23219, kLead = 10000, kFallback = 10000;

TEST(RefillDue, ALeadBeforeTheDeviceComes) {
  struct Case {
    const char* what;
    uint64_t now, lastRead, lastWrite, due;
  } cases[] = {
      {"the device has not come yet", 5000, 0, 4000, 14000},
      {"it has just come", 100500, 100000, 100500, 100000 + kPeriod - kLead},
      {"its next read is nearer than the lead: the one after", 114000, 100000, 114000, 100000 + 2 * kPeriod - kLead},
      {"its next read is exactly the lead away", 113219, 100000, 113219, 100000 + kPeriod - kLead},
      {"it is four periods late", 200000, 100000, 200000, 100000 + 5 * kPeriod - kLead},
      {"the last write long ago: once a period at least", 100500, 100000, 80000, 80000 + kPeriod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::RefillDue(c.now, c.lastRead, kPeriod, c.lastWrite, kLead, kFallback), c.due);
  }
}

TEST(RefillDue, NoReadIsSkippedAndNoWakeIsInThePast) {
  const uint64_t lastRead = 1000000;
  int checked = 0;
  for (uint64_t now = lastRead; now < lastRead + 4 * kPeriod; now += 37) {
    const uint64_t due = host::RefillDue(now, lastRead, kPeriod, now, kLead, kFallback);
    ASSERT_GE(due, now);
    ASSERT_LE(due, now + kPeriod);
    // The first read the device will make at least a lead from now is
    // written for by `due`, a lead before it.
    uint64_t read = lastRead + kPeriod;
    while (read < now + kLead) read += kPeriod;
    ASSERT_EQ(due, read - kLead) << "at " << now;
    ++checked;
  }
  EXPECT_GT(checked, 2000);
}

}  // namespace
