#include <gtest/gtest.h>

#include <vector>

#include "pc/clock.h"
#include "pc/mixer.h"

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

TEST(Mixer, SumsSourcesAndClips) {
  pc::Clock clock(false);
  pc::Mixer mixer(clock);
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
  pc::Mixer mixer(clock);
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

}  // namespace
