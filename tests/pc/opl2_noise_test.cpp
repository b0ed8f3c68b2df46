#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"

namespace {

// The rhythm section's snare, hi-hat and cymbal on a fresh machine: 0.3 s
// of what it sounds.
std::vector<int16_t> Drums() {
  pc::Machine m(pc::MachineConfig{false, true, true}, nullptr);
  std::vector<int16_t> out;
  m.mixer.sink = [&](const int16_t* p, size_t n) { out.insert(out.end(), p, p + 2 * n); };
  auto reg = [&](int r, int v) {
    m.out8(0x388, r);
    m.out8(0x389, v);
  };
  for (int op : {0x11, 0x12, 0x14, 0x15}) {
    reg(0x20 + op, 0x01);
    reg(0x40 + op, 0x00);
    reg(0x60 + op, 0xF4);
    reg(0x80 + op, 0x46);
  }
  reg(0xA7, 0x57);
  reg(0xB7, 0x09);
  reg(0xA8, 0x03);
  reg(0xB8, 0x0A);
  reg(0xBD, 0x20 | 0x08 | 0x02 | 0x01);
  m.clock.advanceTo(300000);
  m.mixer.catchUp();
  return out;
}

TEST(Opl2Noise, TheDrumsSoundTheSameOnEveryNewMachine) {
  std::vector<int16_t> a = Drums(), b = Drums();
  ASSERT_EQ(a.size(), b.size());
  int peak = 0;
  for (int16_t v : a) peak = std::max(peak, std::abs(int(v)));
  EXPECT_GT(peak, 500);  // they do sound
  EXPECT_TRUE(a == b);
}

}  // namespace
