#include "pc/mixer.h"

#include <gtest/gtest.h>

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
