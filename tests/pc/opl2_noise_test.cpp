#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "pc/machine.h"

namespace {

// The rhythm section's snare, hi-hat and cymbal on a fresh machine: 0.3 s
// of what it sounds, rendered in steps of 10 ms with `between` run after
// each.
std::vector<int16_t> Drums(const std::function<void()>& between = [] {}) {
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
  for (uint64_t t = 10000; t <= 300000; t += 10000) {
    m.clock.advanceTo(t);
    m.mixer.catchUp();
    between();
  }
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

// The drums' samples as Linux has always sounded them (the first chip's
// noise is the C library's random() seeded with 1), on every host: an
// FNV-1a hash of the little-endian bytes.
TEST(Opl2Noise, TheDrumsSoundAsOnLinuxOnEveryHost) {
  const std::vector<int16_t> drums = Drums();
  ASSERT_EQ(drums.size(), 26460u);
  uint64_t hash = 14695981039346656037ull;
  for (int16_t s : drums)
    for (int byte : {0, 8}) hash = (hash ^ (static_cast<uint16_t>(s) >> byte & 0xFF)) * 1099511628211ull;
  EXPECT_EQ(hash, 0xd0b2af26ccaee761ull);
  EXPECT_EQ(drums[1000], -7191);
  EXPECT_EQ(drums[20001], 10030);
}

// The chip's noise is its own: others drawing on (or seeding) the C
// library's generator meanwhile, another chip among them, change nothing of
// it, and a chip made later does not restart anyone's.
TEST(Opl2Noise, TheDrumsOwnTheirNoise) {
  const std::vector<int16_t> alone = Drums();
  EXPECT_TRUE(Drums([] { std::rand(); }) == alone) << "rand() in between";
  EXPECT_TRUE(Drums([] { std::srand(7); }) == alone) << "srand() in between";
  std::unique_ptr<pc::Machine> other;
  EXPECT_TRUE(Drums([&] { other = std::make_unique<pc::Machine>(pc::MachineConfig{}, nullptr); }) == alone)
      << "a new chip in between";
  std::vector<int16_t> inner;
  EXPECT_TRUE(Drums([&] {
                if (inner.empty()) inner = Drums();
              }) == alone)
      << "another chip's drums in between";
  EXPECT_TRUE(inner == alone);
  std::srand(3);
  const int seeded = std::rand();
  std::srand(3);
  Drums();
  EXPECT_EQ(std::rand(), seeded) << "the chip leaves the library's own sequence alone";
}

}  // namespace
