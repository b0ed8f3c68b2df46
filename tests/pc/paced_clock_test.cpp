// In real time the machine's clock moves as a program waits, as it does
// headless, but never past the host's clock; the host sleeps a batch at a
// time once the machine has caught up, and a machine that fell far behind
// (a stall) skips ahead rather than running through every step it missed.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/machine.h"

namespace {

// A host whose clock only its sleeps move (and the test, for a stall).
class FakeHost : public pc::Host {
 public:
  bool pump(pc::Machine& m) override {
    if (m.clock.now() > t) ranAhead = true;
    return true;
  }
  bool sleep(uint64_t us) override {
    ++sleeps;
    t += us;
    return false;
  }
  uint64_t t = 0, sleeps = 0;
  bool ranAhead = false;
};

struct Case {
  const char* what;
  uint64_t stallUs;     // the host's clock moves on by this while the machine is busy
  int polls;            // idle polls after it
  uint64_t sleeps;      // the host's sleeps over them
  uint64_t clockUs;     // the clock after them, from where it was before the stall
  uint64_t heldUs = 0;  // of the stall, the time the host says it held the machine
};

TEST(PacedClock, MovesAsHeadlessWithinTheHostsClock) {
  constexpr int kBatch = static_cast<int>(pc::Machine::kPacedBatchUs / 1000);  // idle polls of 1 ms
  const Case cases[] = {
      // Caught up: one sleep of a batch, and its steps taken without another.
      {"caught up", 0, 10, 1, 10000},
      {"caught up, a batch", 0, kBatch, 1, kBatch * 1000u},
      {"caught up, two batches and one step", 0, 2 * kBatch + 1, 3, (2 * kBatch + 1) * 1000u},
      // Behind by less than the bound: every step taken, none slept.
      {"behind 50 ms", 50000, 50, 0, 50000},
      // Far behind: the clock skips to the host's, then goes on as before.
      {"stalled a second", 1000000, 10, 1, 1009000},
      // Held by the host (a sound device replaced): nothing to make up for,
      // the machine goes on as if caught up, all of it or the rest.
      {"held 300 ms", 300000, 10, 1, 10000, 300000},
      {"stalled 350 ms, held 300 of them", 350000, 50, 0, 50000, 300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    pc::MachineConfig config;
    config.realTime = true;
    config.sound = false;
    pc::Machine m(config, &host, [&host] { return host.t; });
    // Into a steady state: caught up with the host at a batch's end.
    while (m.clock.now() < 100000) m.idle();
    while (m.clock.now() < host.t) m.idle();
    const uint64_t from = m.clock.now(), sleeps = host.sleeps;
    host.t += c.stallUs;
    if (c.heldUs > 0) m.clock.holdHost(c.heldUs);
    for (int i = 0; i < c.polls; ++i) m.idle();
    EXPECT_EQ(host.sleeps - sleeps, c.sleeps);
    EXPECT_EQ(m.clock.now() - from, c.clockUs);
    EXPECT_LE(m.clock.now(), host.t);
    EXPECT_FALSE(host.ranAhead) << "the machine's clock passed the host's";
  }
}

}  // namespace
