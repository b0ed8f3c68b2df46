/*
 * Plays chains of voice blocks through the kit's Sb calls on an emulated PC and checks return
 * codes, timing and the card's state. A typical test builds a machine and a State on it, runs
 * SbInit, hands a chain to SbPlay and then moves the machine's clock by hand, so that SbStatus and
 * the card's own status can be read at chosen microseconds. SbInit has to succeed before a chain
 * can play. Expected times follow from the time constant: a sample lasts 256 - tc microseconds, so
 * 156 means 100 us and 131 means 125 us.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "flow/state.h"
#include "pc/machine.h"
#include "sounddrv/kit.h"
#include "support/voc_chain.h"

namespace {

using quib::State;
using voctest::Chain;
using voctest::Duration;

// The State is built on the machine, so m must stay declared before s: members are constructed in
// that order and destroyed in reverse. Passing false for sound gives a machine without the card.
struct Rig {
  pc::Machine m;
  State s;
  explicit Rig(bool sound = true) : m(pc::MachineConfig{false, true, sound}, nullptr), s(m, "") {}
  bool playing() {
    int type = 0, rate = 0;
    return quib::SbStatus(s, type, rate) != 0;
  }
};

// The chain in an exact-size heap copy, so that a read past its end is
// caught.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes) {
  // A vector may own more memory than its size, which would hide a small overrun; this allocation
  // ends with the last byte of the chain.
  auto buf = std::make_unique<uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buf.get());
  return buf;
}

TEST(SbConfig, PortsAndInterrupts) {
  Rig r;
  struct Case {
    int value, result;
  } ports[] = {{0x200, -1}, {0x210, 0}, {0x215, -1}, {0x220, 0}, {0x260, 0}, {0x270, -1}, {0, -1}, {-0x220, -1}},
    irqs[] = {{2, 0}, {3, 0}, {5, 0}, {7, 0}, {0, -1}, {4, -1}, {9, -1}, {10, -1}};
  // One Rig takes all the values, so the order of the cases matters: 0x260 and 7 are the last ones
  // accepted, and the refused values after them must leave both in place for the checks below.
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
      // A wrong port is reported before a wrong interrupt: 0x210 with interrupt 5 gives 2, 0x220
      // with interrupt 5 gives 3, and only 0x220 with 7 gives 0.
      int expected = port != 0x220 ? 2 : irq != 7 ? 3 : 0;
      EXPECT_EQ(quib::SbInit(r.s), expected) << std::hex << port << " " << irq;
      EXPECT_EQ(r.s.kit.sbReady, expected == 0);
      EXPECT_EQ(r.m.sb.status().speaker, expected == 0) << "ready means the speaker is on";
      EXPECT_FALSE(r.m.sb.irqRaised(7)) << "the test interrupt is acknowledged";
    }
  }
  // With no card at all the result is the same 2 as for a port where nothing answers.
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
  // At 120 ms the sound (0 to 100 ms) is over and the silence runs until 162.5 ms. The marker
  // passed in between stays as the status, and the rate is the silence's own: 1000000 / 125 =
  // 8000.
  r.m.clock.advanceBy(120000);
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 9) << "the marker value";
  EXPECT_EQ(type, 3);
  EXPECT_EQ(rate, 8000);
  // Now 170 ms after the start, beyond the 162.5 ms of the chain.
  r.m.clock.advanceBy(50000);
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 0);
  EXPECT_EQ(type, 0);

  // A chain that ended by itself leaves the card ready, so the next one is accepted without
  // another SbInit.
  EXPECT_EQ(quib::SbPlay(r.s, c.bytes.data(), c.bytes.size()), 0);
  quib::SbStop(r.s);
  EXPECT_EQ(quib::SbStatus(r.s, type, rate), 0);
  EXPECT_FALSE(r.m.sb.status().speaker);
  // SbStop has switched the speaker off; this switches it on again without a new SbInit.
  quib::SbSpeaker(r.s, 1);
  EXPECT_TRUE(r.m.sb.status().speaker);
}

// The rate is 1000000 / (256 - tc), rounded down: 211 gives 1000000 / 45 = 22222. Constant 240
// gives 62500, the highest rate reported here; 241 would give 66666 and is reported as 0, though
// the block still plays.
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

// SbPlay answers 1 here, the same value as for a busy card, so a caller can't tell the two apart
// by it. The closing SbStop and SbSpeaker have no result to check; they only have to return.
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

struct ChainCase {
  const char* name;
  Chain chain;
  uint64_t durationUs;
};

// Each kind of block plays for its time and the chain then reports idle.
TEST(SbPlay, ChainsPlayForTheirDuration) {
  const uint8_t tc = 156;  // 100 us a sample: 10 kHz
  // Durations add up block by block, each at its own rate: in "silence at its own rate" 200
  // samples of 100 us and 100 of 200 us make 40 ms. A repeat count is the number of extra passes,
  // so repeat(2) plays 1000 samples three times. The endless loop around a lone marker takes no
  // time, so the player has to leave it by itself for the sound behind it to be heard.
  std::vector<ChainCase> cases = {
      {"sound", Chain().sound(tc, 1000).end(), Duration(1000, tc)},
      {"sound at 22 kHz", Chain().sound(211, 2205).end(), Duration(2205, 211)},
      {"continuation", Chain().sound(tc, 1000).more(500).end(), Duration(1500, tc)},
      {"silence", Chain().silence(2000, tc).end(), Duration(2000, tc)},
      {"silence at its own rate", Chain().sound(tc, 100).silence(100, 56).more(100).end(),
       Duration(200, tc) + Duration(100, 56)},
      {"marker, text and an unknown block cost nothing",
       Chain().sound(tc, 100).marker(3).text("hello").block(9, {1, 2, 3, 4, 5, 6, 7, 8}).sound(tc, 100).end(),
       Duration(200, tc)},
      {"repeat twice more", Chain().repeat(2).sound(tc, 1000).repeatEnd().end(), Duration(3000, tc)},
      {"repeat end without start", Chain().sound(tc, 100).repeatEnd().sound(tc, 100).end(), Duration(200, tc)},
      {"endless loop of nothing", Chain().repeat(0xFFFF).marker(1).repeatEnd().sound(tc, 100).end(), Duration(100, tc)},
      {"compressed sound is skipped", Chain().sound(tc, std::vector<uint8_t>(500, 128), 1).sound(tc, 100).end(),
       Duration(100, tc)},
      {"longer than one transfer", Chain().sound(211, 150000).end(), Duration(150000, 211)},
      {"no terminator: the buffer's end ends it", Chain().sound(tc, 700), Duration(700, tc)},
      {"empty", Chain().end(), 0},
  };
  for (ChainCase& c : cases) {
    Rig r;
    ASSERT_EQ(quib::SbInit(r.s), 0);
    const uint64_t t0 = 12345;
    r.m.clock.advanceTo(t0);
    auto buf = Exact(c.chain.bytes);
    EXPECT_EQ(quib::SbPlay(r.s, buf.get(), c.chain.bytes.size()), 0) << c.name;
    // The empty chain lasts 0 us: there is no moment at which it plays, and the time to advance to
    // would lie before t0. The other cases are probed 100 us before and after their expected end.
    if (c.durationUs > 100) {
      r.m.clock.advanceTo(t0 + c.durationUs - 100);
      EXPECT_TRUE(r.playing()) << c.name;
    }
    r.m.clock.advanceTo(t0 + c.durationUs + 100);
    EXPECT_FALSE(r.playing()) << c.name;
    // An upper bound rather than an exact count, because the empty chain has nothing to start.
    EXPECT_LE(r.m.sb.status().starts, 1u) << c.name << ": one playback, however many blocks";
  }
}

TEST(SbPlay, ChainRunningPastItsBufferStopsThere) {
  const uint8_t tc = 156;
  // A sound block that claims 5000 samples where the buffer holds 1000, and
  // chains cut inside a block header.
  Chain claim = Chain().sound(tc, 1000);
  // Byte 0 is the block type and bytes 1 to 3 hold the length, low byte first. It counts the two
  // bytes before the samples as well, hence 5002 for 5000 samples; byte 3 is already 0.
  claim.bytes[1] = 0x8A;  // length 5002 = 0x138A
  claim.bytes[2] = 0x13;
  std::vector<std::pair<std::vector<uint8_t>, uint64_t>> cases = {
      {claim.bytes, Duration(1000, tc)},
      {std::vector<uint8_t>(Chain().sound(tc, 100).bytes), Duration(100, tc)},
  };
  std::vector<uint8_t> cut = Chain().sound(tc, 100).bytes;
  cut.insert(cut.end(), {1, 0x10});  // a header of 2 of its 4 bytes
  cases.push_back({cut, Duration(100, tc)});
  std::vector<uint8_t> silenceCut = Chain().sound(tc, 100).bytes;
  // Type 3 with a length of 3, of which only one byte follows. The incomplete block must add no
  // time, so 100 samples (10 ms) remain.
  silenceCut.insert(silenceCut.end(), {3, 3, 0, 0, 0x10});  // silence body cut short
  cases.push_back({silenceCut, Duration(100, tc)});
  for (auto& [bytes, dur] : cases) {
    Rig r;
    ASSERT_EQ(quib::SbInit(r.s), 0);
    const uint64_t t0 = r.m.clock.now();
    auto buf = Exact(bytes);
    quib::SbPlay(r.s, buf.get(), bytes.size());
    r.m.clock.advanceTo(t0 + dur - 100);
    EXPECT_TRUE(r.playing());
    r.m.clock.advanceTo(t0 + dur + 100);
    EXPECT_FALSE(r.playing());
  }
}

// Each block is a transfer of its own, at its own rate: the card's time
// constant follows the blocks as they play, and the status the markers.
TEST(SbPlay, MarkersBlockTypesAndTheCardsRateAsTheyPlay) {
  // The sound runs from 0 to 10 ms, the continuation to 20 ms and the silence to 32.5 ms, so the
  // probes fall inside each block and after the end. Status is 1 until the first marker is passed.
  // The continuation keeps constant 156, and the card keeps 131 once the chain is over.
  Chain c = Chain().sound(156, 100).marker(5).more(100).marker(7).silence(100, 131).end();
  Rig r;
  ASSERT_EQ(quib::SbInit(r.s), 0);
  const uint64_t t0 = r.m.clock.now();
  quib::SbPlay(r.s, c.bytes.data(), c.bytes.size());
  struct Probe {
    uint64_t us;
    int status, type;
    uint8_t cardTc;
  } probes[] = {{5000, 1, 1, 156}, {15000, 5, 2, 156}, {25000, 7, 3, 131}, {40000, 0, 0, 131}};
  for (const Probe& p : probes) {
    r.m.clock.advanceTo(t0 + p.us);
    int type = -1, rate = 0;
    EXPECT_EQ(quib::SbStatus(r.s, type, rate), p.status) << p.us;
    EXPECT_EQ(type, p.type) << p.us;
    EXPECT_EQ(r.m.sb.status().timeConstant, p.cardTc) << p.us;
  }
}

TEST(SbPlay, EndlessRepeatPlaysUntilStopped) {
  Chain c = Chain().repeat(0xFFFF).sound(156, 100).repeatEnd().end();
  Rig r;
  ASSERT_EQ(quib::SbInit(r.s), 0);
  quib::SbPlay(r.s, c.bytes.data(), c.bytes.size());
  // About 6000 passes of the 10 ms loop; it's SbStop that ends it.
  r.m.clock.advanceTo(60000000);
  EXPECT_TRUE(r.playing());
  quib::SbStop(r.s);
  EXPECT_FALSE(r.playing());
}

TEST(SbPlay, TheHandlerGoesWithTheKit) {
  // The kit's state ends while its chain plays: the card's next interrupt
  // finds no handler (a sanitizer run catches one that was left behind).
  pc::Machine m(pc::MachineConfig{false, true, true}, nullptr);
  Chain c = Chain().sound(156, 100).sound(156, 100).sound(156, 100).end();
  {
    // The inner scope destroys the State at once after SbPlay, while the machine lives on with 30
    // ms of blocks begun.
    State s(m, "");
    ASSERT_EQ(quib::SbInit(s), 0);
    quib::SbPlay(s, c.bytes.data(), c.bytes.size());
  }
  m.clock.advanceBy(Duration(300, 156));
  m.mixer.catchUp();
  // With no handler, nobody acknowledges the interrupt or starts the second block, so it stays
  // raised and the card falls idle after one block of three.
  EXPECT_TRUE(m.sb.irqRaised(7)) << "the first block's interrupt, not taken";
  EXPECT_FALSE(m.sb.status().playing) << "nothing followed it";
}

}  // namespace
