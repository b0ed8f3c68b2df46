#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pc/machine.h"
#include "support/voc_chain.h"

namespace {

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
  // Command 14h: `mem` by DMA at time constant `tc`.
  void transfer(uint8_t tc, const std::vector<uint8_t>& mem) {
    m.sb.setDma(mem.data(), mem.size());
    dsp(0x40);
    dsp(tc);
    dsp(0x14);
    dsp(static_cast<uint8_t>((mem.size() - 1) & 0xFF));
    dsp(static_cast<uint8_t>((mem.size() - 1) >> 8));
  }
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

TEST(Dsp, SoundIsResampledAtItsLevelAndSpeakerGatesIt) {
  // 1 kHz square wave sampled at 10 kHz: 5 samples high, 5 low.
  std::vector<uint8_t> wave;
  for (int i = 0; i < 10000; ++i) wave.push_back((i / 5) % 2 ? 0 : 255);
  Rig r;
  r.reset();
  r.read();
  r.dsp(0xD1);
  r.transfer(156, wave);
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
  const std::vector<uint8_t> mem(1000, 200);  // 100 ms
  Rig r;
  r.transfer(156, mem);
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
  // and the output has it there.
  Rig r;
  r.reset();
  r.read();
  r.dsp(0xD1);
  const std::vector<uint8_t> first(400, 200);  // 10 kHz
  EXPECT_EQ(r.m.sb.status().starts, 0u);
  r.runTo(100000);
  r.transfer(156, first);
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

namespace {

TEST(Dsp, SilencePlaysItsLengthAndInterrupts) {
  Rig r;
  r.reset();
  r.read();
  r.dsp(0xD1);
  r.dsp(0x40);
  r.dsp(56);  // 200 us a sample
  r.dsp(0x80);
  r.dsp(0xF3);  // 500 - 1 = 01F3h
  r.dsp(0x01);
  r.runTo(Duration(500, 56) - 100);
  EXPECT_TRUE(r.playing());
  EXPECT_FALSE(r.m.sb.irqRaised(7));
  r.runTo(Duration(500, 56) + 100);
  EXPECT_FALSE(r.playing());
  EXPECT_TRUE(r.m.sb.irqRaised(7));
  for (int16_t v : r.out) ASSERT_EQ(v, 0);
}

// A driver's chain: three transfers at three rates, each started by the
// interrupt handler of the one before. They follow one another on the
// DSP's sample clock: the whole lasts exactly their sum, is one playback,
// and the line is raised (and taken) once at each end.
TEST(Dsp, ATransferStartedFromTheInterruptFollowsWithoutAGap) {
  Rig r;
  r.reset();
  r.read();
  r.dsp(0xD1);
  const std::vector<uint8_t> blocks[] = {std::vector<uint8_t>(333, 60), std::vector<uint8_t>(250, 200),
                                         std::vector<uint8_t>(77, 90)};
  const uint8_t rates[] = {156, 211, 131};
  size_t next = 1;
  std::vector<uint64_t> framesAtIrq;
  pc::IrqHook hook = r.m.hookIrq(7, [&] {
    framesAtIrq.push_back(r.m.mixer.framesRendered());
    r.m.in8(0x22E);
    if (next < 3) {
      r.transfer(rates[next], blocks[next]);
      ++next;
    }
  });
  r.transfer(rates[0], blocks[0]);
  const uint64_t total = Duration(333, 156) + Duration(250, 211) + Duration(77, 131);
  // The frame in which the last sample's time runs out, and when it begins.
  const uint64_t lastFrame = (total * 441 + 9999) / 10000 - 1;
  const auto startOf = [](uint64_t frame) { return (frame * 10000 + 440) / 441; };
  r.runTo(startOf(lastFrame));
  EXPECT_TRUE(r.playing());
  r.runTo(startOf(lastFrame + 1));
  EXPECT_FALSE(r.playing()) << "not a frame later than the three lengths";
  EXPECT_EQ(framesAtIrq.size(), 3u);
  EXPECT_FALSE(r.m.sb.irqRaised(7));
  EXPECT_EQ(r.m.sb.status().starts, 1u) << "one playback";
  // The output steps from one block's level to the next's at the frames the
  // blocks' lengths give, with no frame of silence between.
  const auto frame = [](uint64_t us) { return static_cast<size_t>(us * 441 / 10000); };
  const size_t end1 = frame(Duration(333, 156)), end2 = frame(Duration(333, 156) + Duration(250, 211));
  for (size_t f = 1; f + 1 < frame(total); ++f) {
    if (f + 1 >= end1 && f <= end1 + 1) continue;
    if (f + 1 >= end2 && f <= end2 + 1) continue;
    const int want = f < end1 ? (60 - 128) * 64 : f < end2 ? (200 - 128) * 64 : (90 - 128) * 64;
    ASSERT_NEAR(r.out[2 * f], want, 600) << f;
  }
}

TEST(Dsp, ReadingAPortSeesTheCardAtThePresent) {
  // The transfer's end, and the handler it calls, come with the first look
  // at the card after it, without anything else rendering the sound.
  Rig r;
  int taken = 0;
  pc::IrqHook hook = r.m.hookIrq(7, [&] { ++taken; });
  const std::vector<uint8_t> mem(100, 200);
  r.transfer(156, mem);
  r.m.clock.advanceTo(Duration(100, 156) + 100);
  EXPECT_EQ(taken, 0);
  r.m.in8(0x22C);
  EXPECT_EQ(taken, 1);
}

TEST(IrqHook, TheHandlerGoesWithItsHookUnlessAnotherTookTheLine) {
  Rig r;
  int first = 0, second = 0;
  {
    pc::IrqHook a = r.m.hookIrq(7, [&] { ++first; });
    r.dsp(0xF2);
    EXPECT_EQ(first, 1);
  }
  r.dsp(0xF2);
  EXPECT_EQ(first, 1) << "unhooked with its hook";
  pc::IrqHook older = r.m.hookIrq(7, [&] { ++first; });
  pc::IrqHook newer = r.m.hookIrq(7, [&] { ++second; });
  older = pc::IrqHook();
  r.dsp(0xF2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1) << "the older hook's end leaves the newer handler";
}

}  // namespace
