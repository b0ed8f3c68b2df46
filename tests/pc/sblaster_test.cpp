#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pc/machine.h"
#include "support/voc_chain.h"

namespace {

using voctest::Chain;
using voctest::Duration;

struct Rig {
  pc::Machine m;
  std::vector<int16_t> out;
  explicit Rig(bool sound = true) : m(pc::MachineConfig{false, true, sound, false}, nullptr) {
    m.mixer.sink = [this](const int16_t* p, size_t n) { out.insert(out.end(), p, p + 2 * n); };
  }
  void dsp(uint8_t v) { m.out8(0x22C, v); }
  uint8_t read() { return m.in8(0x22A); }
  bool dataWaiting() { return m.in8(0x22E) & 0x80; }
  void reset(uint64_t pulseUs = 3) {
    m.out8(0x226, 1);
    m.clock.advanceBy(pulseUs);
    m.out8(0x226, 0);
  }
  bool playing() { return m.sb.status().playing; }
  void runTo(uint64_t us) {
    m.clock.advanceTo(us);
    m.mixer.catchUp();
  }
};

TEST(Dsp, ResetAndVersion) {
  Rig r;
  EXPECT_FALSE(r.dataWaiting());
  r.reset();
  ASSERT_TRUE(r.dataWaiting());
  EXPECT_EQ(r.read(), 0xAA);
  EXPECT_FALSE(r.dataWaiting());
  EXPECT_EQ(r.m.in8(0x22C) & 0x80, 0) << "ready for a command";
  r.dsp(0xE1);
  ASSERT_TRUE(r.dataWaiting());
  EXPECT_EQ(r.read(), 3);
  EXPECT_EQ(r.read(), 2);
  EXPECT_FALSE(r.dataWaiting());
  // A pulse shorter than 3 us resets nothing.
  r.reset(1);
  EXPECT_FALSE(r.dataWaiting());
}

TEST(Dsp, SpeakerAndInterrupt) {
  Rig r;
  r.reset();
  r.read();
  EXPECT_FALSE(r.m.sb.status().speaker);
  r.dsp(0xD1);
  r.dsp(0xD8);
  EXPECT_EQ(r.read(), 0xFF);
  EXPECT_TRUE(r.m.sb.status().speaker);
  r.dsp(0xD3);
  EXPECT_FALSE(r.m.sb.status().speaker);
  EXPECT_FALSE(r.m.sb.irqRaised(7));
  r.dsp(0xF2);
  EXPECT_TRUE(r.m.sb.irqRaised(7));
  EXPECT_FALSE(r.m.sb.irqRaised(5)) << "the card is wired to interrupt 7";
  r.m.in8(0x22E);  // acknowledges
  EXPECT_FALSE(r.m.sb.irqRaised(7));
}

TEST(Dsp, NothingAnswersWithoutSoundOrElsewhere) {
  Rig off(false);
  off.reset();
  EXPECT_EQ(off.m.in8(0x22E), 0xFF);
  EXPECT_EQ(off.m.in8(0x22A), 0xFF);
  off.dsp(0xF2);
  EXPECT_FALSE(off.m.sb.irqRaised(7));
  Rig on;
  on.m.out8(0x246, 1);
  on.m.clock.advanceBy(10);
  on.m.out8(0x246, 0);
  EXPECT_EQ(on.m.in8(0x24A), 0xFF);
}

struct ChainCase {
  const char* name;
  Chain chain;
  uint64_t durationUs;
};

// Each kind of block plays for its time and the chain then reports idle.
TEST(Dsp, ChainsPlayForTheirDuration) {
  const uint8_t tc = 156;  // 100 us a sample: 10 kHz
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
      {"no terminator: the buffer's end ends it", Chain().sound(tc, 700), Duration(700, tc)},
      {"empty", Chain().end(), 0},
  };
  for (ChainCase& c : cases) {
    Rig r;
    const uint64_t t0 = 12345;
    r.m.clock.advanceTo(t0);
    // An exact-size heap copy, so that a read past its end is caught.
    auto buf = std::make_unique<uint8_t[]>(c.chain.bytes.size());
    std::copy(c.chain.bytes.begin(), c.chain.bytes.end(), buf.get());
    r.m.sb.startVoc(buf.get(), c.chain.bytes.size());
    if (c.durationUs > 100) {
      r.m.clock.advanceTo(t0 + c.durationUs - 100);
      EXPECT_TRUE(r.playing()) << c.name;
    }
    r.m.clock.advanceTo(t0 + c.durationUs + 100);
    EXPECT_FALSE(r.playing()) << c.name;
    EXPECT_EQ(r.m.sb.status().blockType, 0) << c.name;
  }
}

TEST(Dsp, ChainRunningPastItsBufferStopsThere) {
  const uint8_t tc = 156;
  // A sound block that claims 5000 samples where the buffer holds 1000, and
  // chains cut inside a block header.
  Chain claim = Chain().sound(tc, 1000);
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
  silenceCut.insert(silenceCut.end(), {3, 3, 0, 0, 0x10});  // silence body cut short
  cases.push_back({silenceCut, Duration(100, tc)});
  for (auto& [bytes, dur] : cases) {
    Rig r;
    auto buf = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buf.get());
    r.m.sb.startVoc(buf.get(), bytes.size());
    r.m.clock.advanceTo(dur - 100);
    EXPECT_TRUE(r.playing());
    r.m.clock.advanceTo(dur + 100);
    EXPECT_FALSE(r.playing());
  }
}

TEST(Dsp, MarkersAndBlockTypesAsTheyPlay) {
  const uint8_t tc = 156;
  Chain c = Chain().sound(tc, 100).marker(5).more(100).marker(7).silence(100, tc).end();
  Rig r;
  r.m.sb.startVoc(c.bytes.data(), c.bytes.size());
  struct Probe {
    uint64_t us;
    int type;
    bool seen;
    uint16_t marker;
  } probes[] = {{5000, 1, false, 0}, {15000, 2, true, 5}, {25000, 3, true, 7}, {35000, 0, true, 7}};
  for (const Probe& p : probes) {
    r.m.clock.advanceTo(p.us);
    auto st = r.m.sb.status();
    EXPECT_EQ(st.blockType, p.type) << p.us;
    EXPECT_EQ(st.markerSeen, p.seen) << p.us;
    EXPECT_EQ(st.marker, p.marker) << p.us;
    EXPECT_EQ(st.timeConstant, tc);
  }
}

TEST(Dsp, EndlessRepeatPlaysUntilStopped) {
  Chain c = Chain().repeat(0xFFFF).sound(156, 100).repeatEnd().end();
  Rig r;
  r.m.sb.startVoc(c.bytes.data(), c.bytes.size());
  r.m.clock.advanceTo(60000000);
  EXPECT_TRUE(r.playing());
  r.m.sb.stop();
  EXPECT_FALSE(r.playing());
}

TEST(Dsp, SoundIsResampledAtItsLevelAndSpeakerGatesIt) {
  // 1 kHz square wave sampled at 10 kHz: 5 samples high, 5 low.
  std::vector<uint8_t> wave;
  for (int i = 0; i < 10000; ++i) wave.push_back((i / 5) % 2 ? 0 : 255);
  Chain c = Chain().sound(156, wave).end();
  Rig r;
  r.reset();
  r.read();
  r.dsp(0xD1);
  r.m.sb.startVoc(c.bytes.data(), c.bytes.size());
  r.runTo(500000);
  r.dsp(0xD3);  // speaker off half way: silent, but it plays on
  r.runTo(900000);
  EXPECT_TRUE(r.playing());
  r.runTo(1100000);
  EXPECT_FALSE(r.playing());
  int peak = 0, crossings = 0;
  for (size_t i = 1; i < 22050; ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(r.out[2 * i])));
    crossings += r.out[2 * (i - 1)] < 0 && r.out[2 * i] >= 0;
    ASSERT_EQ(r.out[2 * i], r.out[2 * i + 1]);
  }
  EXPECT_NEAR(peak, 127 * 64, 64);
  EXPECT_NEAR(crossings, 500, 2);  // 1 kHz over half a second
  for (size_t i = 22051; i < r.out.size() / 2; ++i) ASSERT_EQ(r.out[2 * i], 0) << i;
}

TEST(Dsp, PauseHoldsPlayback) {
  Chain c = Chain().sound(156, 1000).end();  // 100 ms
  Rig r;
  r.m.sb.startVoc(c.bytes.data(), c.bytes.size());
  r.m.clock.advanceTo(50000);
  r.dsp(0xD0);
  r.m.clock.advanceTo(500000);
  EXPECT_TRUE(r.playing());
  EXPECT_TRUE(r.m.sb.status().paused);
  r.dsp(0xD4);
  r.m.clock.advanceTo(549000);
  EXPECT_TRUE(r.playing());
  r.m.clock.advanceTo(551000);
  EXPECT_FALSE(r.playing());
}

TEST(Dsp, SingleCycleDmaPlaysItsLengthAndInterrupts) {
  std::vector<uint8_t> mem(5000, 200);
  Rig r;
  r.m.sb.setDma(mem.data(), mem.size());
  r.dsp(0x40);
  r.dsp(156);
  r.dsp(0x14);
  r.dsp(0xE7);  // 1000 - 1 = 03E7h
  r.dsp(0x03);
  r.m.clock.advanceTo(99900);
  EXPECT_TRUE(r.playing());
  EXPECT_FALSE(r.m.sb.irqRaised(7));
  r.m.clock.advanceTo(100100);
  EXPECT_FALSE(r.playing());
  EXPECT_TRUE(r.m.sb.irqRaised(7));
  // A length beyond the DMA buffer plays only the buffer.
  r.m.in8(0x22E);
  r.dsp(0x14);
  r.dsp(0xFF);
  r.dsp(0xFF);
  r.m.clock.advanceTo(100100 + 500100);
  EXPECT_FALSE(r.playing());
}

}  // namespace

namespace {

TEST(Dsp, StatusTellsTheFrameAtWhichEachPlaybackBegan) {
  // The first frame of a sound is the frame of the moment it was started,
  // by a voice chain or by command 14h, and the output has it there.
  Rig r;
  r.reset();
  r.read();
  r.dsp(0xD1);
  Chain c;
  c.sound(156, 400).end();  // 10 kHz
  EXPECT_EQ(r.m.sb.status().starts, 0u);
  r.runTo(100000);
  r.m.sb.startVoc(c.bytes.data(), c.bytes.size());
  pc::SoundBlaster::Status st = r.m.sb.status();
  EXPECT_EQ(st.starts, 1u);
  EXPECT_EQ(st.startFrame, 4410u);
  r.runTo(150000);
  ASSERT_GT(r.out.size(), 2u * 4411);
  EXPECT_EQ(r.out[2 * 4409], 0);
  EXPECT_NE(r.out[2 * 4410], 0);

  std::vector<uint8_t> block(100, 220);
  r.m.sb.setDma(block.data(), block.size());
  r.runTo(200000);
  r.dsp(0x40);
  r.dsp(156);
  r.dsp(0x14);
  r.dsp(99);
  r.dsp(0);
  st = r.m.sb.status();
  EXPECT_EQ(st.starts, 2u);
  EXPECT_EQ(st.startFrame, 8820u);
}

}  // namespace
