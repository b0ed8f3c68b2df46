// With a window the machine follows the host's clock: a wait is one sleep
// of the host to its end (or to what the host has due of its own), not a
// run of short naps that wake the process hundreds of times a second.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "pc/machine.h"

namespace {

class SleepCounter : public pc::Host {
 public:
  bool pump(pc::Machine&) override { return true; }
  bool sleep(uint64_t us) override {
    asked.push_back(us);
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return false;
  }
  std::vector<uint64_t> asked;
};

TEST(RealTimeSleep, AWaitIsOneSleepToItsEnd) {
  SleepCounter host;
  pc::MachineConfig config;
  config.realTime = true;
  config.sound = false;
  pc::Machine m(config, &host);
  const uint64_t start = m.clock.now();
  m.sleepUntil(start + 40000);
  EXPECT_GE(m.clock.now(), start + 40000);
  // One sleep for the whole wait; a second only when the first woke early.
  ASSERT_FALSE(host.asked.empty());
  EXPECT_LE(host.asked.size(), 2u);
  EXPECT_GT(host.asked.front(), 30000u);
}

}  // namespace
