#include <gtest/gtest.h>

#include <vector>

#include "flow/state.h"
#include "pc/machine.h"
#include "sounddrv/kit.h"
#include "support/voc_chain.h"

namespace {

using quib::State;
using voctest::Chain;

struct Rig {
  pc::Machine m;
  State s;
  explicit Rig(bool sound = true) : m(pc::MachineConfig{false, true, sound}, nullptr), s(m, "") {}
};

TEST(SbConfig, PortsAndInterrupts) {
  Rig r;
  struct Case {
    int value, result;
  } ports[] = {{0x200, -1}, {0x210, 0}, {0x215, -1}, {0x220, 0}, {0x260, 0}, {0x270, -1}, {0, -1}, {-0x220, -1}},
    irqs[] = {{2, 0}, {3, 0}, {5, 0}, {7, 0}, {0, -1}, {4, -1}, {9, -1}, {10, -1}};
  for (const Case& c : ports) EXPECT_EQ(quib::SbSetPort(r.s, c.value), c.result) << std::hex << c.value;
  for (const Case& c : irqs) EXPECT_EQ(quib::SbSetIrq(r.s, c.value), c.result) << c.value;
  EXPECT_EQ(r.s.kit.sbPort, 0x260) << "a refused port changes nothing";
  EXPECT_EQ(r.s.kit.sbIrq, 7);
}

// Only the card's own port and interrupt pass the whole check; other
// ports have no DSP, other interrupts do not arrive.
TEST(SbInit, FindsTheCardAt220Irq7) {
  for (int port = 0x210; port <= 0x260; port += 0x10) {
    for (int irq : {2, 3, 5, 7}) {
      Rig r;
      quib::SbSetPort(r.s, port);
      quib::SbSetIrq(r.s, irq);
      int expected = port != 0x220 ? 2 : irq != 7 ? 3 : 0;
      EXPECT_EQ(quib::SbInit(r.s), expected) << std::hex << port << " " << irq;
      EXPECT_EQ(r.s.kit.sbReady, expected == 0);
      EXPECT_EQ(r.m.sb.status().speaker, expected == 0) << "ready means the speaker is on";
      EXPECT_FALSE(r.m.sb.irqRaised(7)) << "the test interrupt is acknowledged";
    }
  }
  Rig off(false);
  EXPECT_EQ(quib::SbInit(off.s), 2);
}

TEST(SbPlay, PlaysStatusAndStop) {
  Rig r;
  ASSERT_EQ(quib::SbInit(r.s), 0);
  Chain c = Chain().sound(156, 1000).marker(9).silence(500, 131).end();  // 100 ms + 62.5 ms
  int type = -1, rate = -1;
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(quib::SbPlay(r.s, c.bytes.data(), c.bytes.size()), 0);
  EXPECT_EQ(quib::SbPlay(r.s, c.bytes.data(), c.bytes.size()), 1) << "busy";
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(rate, 10000);
  r.m.clock.advanceBy(120000);
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 9) << "the marker value";
  EXPECT_EQ(type, 3);
  EXPECT_EQ(rate, 8000);
  r.m.clock.advanceBy(50000);
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 0);
  EXPECT_EQ(type, 0);

  EXPECT_EQ(quib::SbPlay(r.s, c.bytes.data(), c.bytes.size()), 0);
  quib::SbStop(r.s);
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 0);
  EXPECT_FALSE(r.m.sb.status().speaker);
  quib::SbSpeaker(r.s, 1);
  EXPECT_TRUE(r.m.sb.status().speaker);
}

TEST(SbStatus, RateFromTheTimeConstant) {
  struct Case {
    uint8_t tc;
    int rate;
  } cases[] = {{156, 10000}, {211, 22222}, {6, 4000}, {240, 62500}, {241, 0}, {255, 0}};
  for (const Case& c : cases) {
    Rig r;
    ASSERT_EQ(quib::SbInit(r.s), 0);
    Chain ch = Chain().sound(c.tc, 1000).end();
    quib::SbPlay(r.s, ch.bytes.data(), ch.bytes.size());
    int type = 0, rate = -1;
    EXPECT_EQ(quib::SbStatus(r.s, type, rate), 1);
    EXPECT_EQ(rate, c.rate) << int(c.tc);
  }
}

TEST(SbPlay, NothingWithoutACard) {
  Rig r(false);
  quib::SbInit(r.s);
  Chain c = Chain().sound(156, 1000).end();
  EXPECT_EQ(quib::SbPlay(r.s, c.bytes.data(), c.bytes.size()), 1);
  int type = -1, rate = -1;
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(rate, 0);
  quib::SbStop(r.s);
  quib::SbSpeaker(r.s, 1);
}

}  // namespace
