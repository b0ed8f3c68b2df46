#include "pc/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "pc/clock.h"

namespace {

// A source that adds a constant and counts what it was asked for.
struct Constant : pc::SoundSource {
  int32_t value;
  uint64_t frames = 0;
  explicit Constant(int32_t v) : value(v) {}
  void render(int32_t* mix, size_t n) override {
    for (size_t i = 0; i < 2 * n; ++i) mix[i] += value;
    frames += n;
  }
};

struct Recorder {
  std::vector<int16_t> samples;
  void hook(pc::Mixer& m) {
    m.sink = [this](const int16_t* p, size_t n) { samples.insert(samples.end(), p, p + 2 * n); };
  }
  size_t frames() const { return samples.size() / 2; }
};

TEST(Mixer, RendersUpToTheFrameOfThePresent) {
  struct Case {
    uint64_t us, frames;
  } cases[] = {
      {0, 0}, {22, 0}, {23, 1}, {1000, 44}, {1000000, 44100}, {1500000, 66150}, {60000000, 2646000},
  };
  pc::Clock clock(false);
  pc::Mixer mixer(clock);
  Constant src(1);
  mixer.attach(&src);
  Recorder rec;
  rec.hook(mixer);
  for (const Case& c : cases) {
    clock.advanceTo(c.us);
    mixer.catchUp();
    EXPECT_EQ(mixer.frameNow(), c.frames) << c.us;
    EXPECT_EQ(mixer.framesRendered(), c.frames) << c.us;
    EXPECT_EQ(rec.frames(), c.frames) << c.us;
    EXPECT_EQ(src.frames, c.frames) << c.us;
  }
  // Nothing due: nothing rendered.
  mixer.catchUp();
  EXPECT_EQ(src.frames, 2646000u);
}

TEST(Mixer, TheFrameOfAnyMomentIsExact) {
  // Around the 10 ms steps and far beyond any session: floor(us * 44100 / 10^6).
  const uint64_t moments[] = {
      9999,           10000,          10001,     19999, 20000, 1234567891, 3600000000000, 1ull << 40, (1ull << 62) + 7,
      UINT64_MAX / 2, UINT64_MAX - 1, UINT64_MAX};
  for (uint64_t us : moments) {
    pc::Clock clock(false);
    pc::Mixer mixer(clock);
    clock.advanceTo(us);
    const uint64_t expected = static_cast<uint64_t>(static_cast<unsigned __int128>(us) * 44100 / 1000000);
    EXPECT_EQ(mixer.frameNow(), expected) << us;
  }
}

TEST(Mixer, SumsSourcesAndClips) {
  pc::Clock clock(false);
  pc::Mixer mixer(clock, 0);  // DC-coupled: the constants come out as they are
  Constant a(20000), b(20000);
  mixer.attach(&a);
  mixer.attach(&b);
  Recorder rec;
  rec.hook(mixer);
  clock.advanceTo(10000);
  mixer.catchUp();
  ASSERT_EQ(rec.frames(), 441u);
  EXPECT_EQ(rec.samples.front(), 32767);
  a.value = b.value = -1000;
  clock.advanceTo(20000);
  mixer.catchUp();
  EXPECT_EQ(rec.samples.back(), -2000);
  a.value = b.value = -30000;
  clock.advanceTo(30000);
  mixer.catchUp();
  EXPECT_EQ(rec.samples.back(), -32768);
}

TEST(Mixer, SourceAttachedLaterSoundsFromThenOn) {
  pc::Clock clock(false);
  pc::Mixer mixer(clock, 0);
  Recorder rec;
  rec.hook(mixer);
  clock.advanceTo(10000);  // frame 441
  Constant a(5);
  mixer.attach(&a);
  clock.advanceTo(20000);  // frame 882
  mixer.detach(&a);
  clock.advanceTo(30000);
  mixer.catchUp();
  ASSERT_EQ(rec.frames(), 1323u);
  EXPECT_EQ(rec.samples[2 * 440], 0);
  EXPECT_EQ(rec.samples[2 * 441], 5);
  EXPECT_EQ(rec.samples[2 * 881], 5);
  EXPECT_EQ(rec.samples[2 * 882], 0);
  EXPECT_EQ(a.frames, 441u);
}

// A sine of `hz` at `amplitude`, or a constant when hz is 0.
struct Tone : pc::SoundSource {
  double hz, amplitude;
  uint64_t n = 0;
  Tone(double f, double a) : hz(f), amplitude(a) {}
  void render(int32_t* mix, size_t frames) override {
    for (size_t i = 0; i < frames; ++i, ++n) {
      const double v = hz == 0 ? amplitude : amplitude * std::sin(2 * std::numbers::pi * hz * n / pc::Mixer::kRate);
      mix[2 * i] += static_cast<int32_t>(std::lround(v));
      mix[2 * i + 1] -= static_cast<int32_t>(std::lround(v));
    }
  }
};

// The machine's output is AC-coupled: a steady offset dies away within a
// second, on both sides, while the audible band passes at its level.
TEST(Mixer, OutputIsAcCoupled) {
  struct Case {
    double hz, amplitude;
    double minGain, maxGain;  // peak out / peak in over the last half second
  } cases[] = {
      {0, 8000, 0, 0},                                // an offset: gone
      {0, -20000, 0, 0},         {1, 8000, 0, 0.25},  // well below the corner
      {20, 8000, 0.94, 1.0},                          // the lowest audible tones keep their level (-0.5 dB)
      {100, 8000, 0.998, 1.001}, {1000, 8000, 0.999, 1.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    pc::Clock clock(false);
    pc::Mixer mixer(clock);
    Tone tone(c.hz, c.amplitude);
    mixer.attach(&tone);
    Recorder rec;
    rec.hook(mixer);
    clock.advanceTo(3000000);
    mixer.catchUp();
    ASSERT_EQ(rec.frames(), 3u * 44100);
    int peakL = 0, peakR = 0;
    for (size_t i = rec.frames() - 22050; i < rec.frames(); ++i) {
      peakL = std::max(peakL, std::abs(int{rec.samples[2 * i]}));
      peakR = std::max(peakR, std::abs(int{rec.samples[2 * i + 1]}));
    }
    const double in = std::fabs(c.amplitude);
    EXPECT_LE(peakL, c.maxGain * in + 0.5);
    EXPECT_GE(peakL, c.minGain * in - 0.5);
    EXPECT_EQ(peakL, peakR);
  }
}

// The coupling sits after the sum: an offset that one source starts while
// another plays is taken out of the total, and the first keeps its shape.
TEST(Mixer, CouplingActsOnTheSum) {
  pc::Clock clock(false);
  pc::Mixer mixer(clock);
  Tone tone(441, 6000);
  mixer.attach(&tone);
  clock.advanceTo(1000000);
  Tone offset(0, 9000);
  mixer.attach(&offset);
  Recorder rec;
  rec.hook(mixer);
  clock.advanceTo(3000000);
  mixer.catchUp();
  // The offset's step shows at first and has died away a second later.
  double first = 0, last = 0;
  for (size_t i = 0; i < 100; ++i) first += rec.samples[2 * i];
  for (size_t i = rec.frames() - 44100; i < rec.frames(); ++i) last += rec.samples[2 * i];
  EXPECT_GT(first / 100, 8000);
  EXPECT_LT(std::fabs(last / 44100), 1.0);
  // The tone is still there, whole: 100 samples a period, peaks of 6000.
  int peak = 0;
  for (size_t i = rec.frames() - 44100; i < rec.frames(); ++i) peak = std::max(peak, std::abs(int{rec.samples[2 * i]}));
  EXPECT_NEAR(peak, 6000, 3);
}

}  // namespace

namespace {

// The coupling as its formula reads, one side at a time, with lround.
struct PlainCoupling {
  double r = std::exp(-2.0 * std::numbers::pi * pc::Mixer::kOutputHighPassHz / pc::Mixer::kRate);
  double lastIn[2] = {0, 0}, lastOut[2] = {0, 0};
  void process(int32_t* stereo, size_t frames) {
    for (size_t i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c) {
        const double x = stereo[2 * i + c];
        const double y = x - lastIn[c] + r * lastOut[c];
        lastIn[c] = x;
        lastOut[c] = y;
        stereo[2 * i + c] = static_cast<int32_t>(std::lround(y));
      }
  }
};

// Sound, then long silence (long enough for the output to have decayed far
// below anything a sample can show), then the smallest steps there are, and
// steps close behind each other: every sample is what the formula gives,
// however the frames are cut into stretches.
TEST(Mixer, CouplingGivesTheFormulasSamplesThroughLongSilences) {
  struct Piece {
    double seconds;
    int32_t left, right;  // a constant; 0 0 is silence
    double toneHz = 0;    // or a tone of that amplitude on both sides
  };
  const std::vector<Piece> signal = {
      {0.2, 9000, 9000, 441},
      {20, 0, 0},
      {0.001, 1, -1},
      {3, 0, 0},
      {0.0001, 2, -2},
      {25, 0, 0},
      {2, 1, -1},
      {2, 0, 0},
      {1.5, 3, -2},
      {20, 0, 0},
      {1, 32767, -32768},
      {18, 0, 0},
      {1, 2, 2, 30},
      {17, 0, 0},
      {0.5, 5000, 5000, 55},
      {0.00003, -1, 1},
      {2, 0, 0},
      // Steps a little apart: each comes while the one before still shows.
      {0.03, 1, -1},
      {0.03, 2, -2},
      {0.03, 3, -3},
      {2, 0, 0},
  };
  std::vector<int32_t> input;
  for (const Piece& p : signal) {
    const size_t frames = static_cast<size_t>(p.seconds * pc::Mixer::kRate) + 1;
    for (size_t i = 0; i < frames; ++i) {
      if (p.toneHz > 0) {
        const int32_t v = static_cast<int32_t>(p.left * std::sin(2 * std::numbers::pi * p.toneHz * i / 44100.0));
        input.push_back(v);
        input.push_back(v);
      } else {
        input.push_back(p.left);
        input.push_back(p.right);
      }
    }
  }
  std::vector<int32_t> want = input;
  PlainCoupling plain;
  plain.process(want.data(), want.size() / 2);
  for (size_t stretch : {1024u, 1u, 997u}) {
    SCOPED_TRACE(stretch);
    std::vector<int32_t> got = input;
    pc::DcBlocker coupling(pc::Mixer::kOutputHighPassHz, pc::Mixer::kRate);
    for (size_t at = 0; at < got.size() / 2; at += stretch)
      coupling.process(got.data() + 2 * at, std::min(stretch, got.size() / 2 - at));
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at sample " << first;
  }
}

}  // namespace
