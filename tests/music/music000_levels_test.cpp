// The background tunes of the generated Music.000 at an even level: each
// tune played alone on the machine from its start to its End of Track, its
// loudness the RMS of the machine's output over that whole length. No tune
// stands out from the others by more than 2 dB, so the music neither jumps
// up nor drops away from one tune to the next; and none carries an offset
// through the machine's AC-coupled output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "flow/state.h"
#include "music/music.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

struct Level {
  double dbfs = -200;    // RMS over the tune's length, mono
  double worstMean = 0;  // the largest one-second mean, in 16-bit units
  double seconds = 0;
  bool ended = false;
};

// Tune `t` as the program plays it: the player on the FM voices, the timer
// interrupt raising the music event, a check point every millisecond.
Level Render(const std::vector<uint8_t>& file, int t) {
  pc::Machine m(pc::MachineConfig{}, nullptr);
  quib::State s(m, "");
  quib::FillTuneTable(s);
  double sum = 0, second = 0;
  uint64_t frames = 0;
  std::vector<double> window;  // the last second, for its mean
  size_t at = 0;
  Level out;
  m.mixer.sink = [&](const int16_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const double v = 0.5 * (p[2 * i] + p[2 * i + 1]);
      sum += v * v;
      if (window.size() < static_cast<size_t>(pc::Mixer::kRate)) {
        window.push_back(v);
      } else {
        second -= window[at];
        window[at] = v;
        at = (at + 1) % window.size();
      }
      second += v;
      if (window.size() == static_cast<size_t>(pc::Mixer::kRate))
        out.worstMean = std::max(out.worstMean, std::fabs(second) / pc::Mixer::kRate);
    }
    frames += n;
  };
  if (quib::MusicInit(s, 1) != 0) return out;
  const size_t start = static_cast<size_t>(s.tuneTable[t].start) - 1;
  const size_t length = static_cast<size_t>(s.tuneTable[t].length);
  m.mixer.catchUp();
  const uint64_t from = frames;
  sum = second = 0;
  window.clear();
  if (quib::PlayMusic(s, file.data() + start, length) != 1) return out;
  const uint64_t limit = m.clock.now() + 700000000ull;  // longer than any tune
  while (s.player.playing && m.clock.now() < limit) {
    m.delayMicroseconds(1000);
    quib::MusicCheckPoint(s);
  }
  m.mixer.catchUp();
  out.ended = !s.player.playing;
  const uint64_t n = frames - from;
  out.seconds = static_cast<double>(n) / pc::Mixer::kRate;
  if (n > 0 && sum > 0) out.dbfs = 10 * std::log10(sum / static_cast<double>(n) / (32768.0 * 32768.0));
  return out;
}

TEST(TuneLevels, EveryTuneWithinTwoDecibelsOfTheMedian) {
  std::ifstream f(fs::path(QUIB_DATA_DIR) / "QUIB" / "Music.000", std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(file.size(), 705932u);
  std::vector<Level> levels(39);
  std::vector<double> sorted;
  for (int t = 1; t <= 38; ++t) {
    levels[t] = Render(file, t);
    ASSERT_TRUE(levels[t].ended) << "tune " << t << " reached its End of Track";
    ASSERT_GT(levels[t].seconds, 40) << "tune " << t;
    sorted.push_back(levels[t].dbfs);
  }
  std::sort(sorted.begin(), sorted.end());
  const double median = 0.5 * (sorted[18] + sorted[19]);
  std::printf("tune levels (RMS, dBFS): median %.2f, from %.2f to %.2f\n", median, sorted.front(), sorted.back());
  for (int t = 1; t <= 38; ++t) {
    std::printf("  %2d  %6.2f  %+5.2f  %5.1f s  one-second mean at most %6.1f dBFS\n", t, levels[t].dbfs,
                levels[t].dbfs - median, levels[t].seconds, 20 * std::log10(levels[t].worstMean / 32768 + 1e-12));
    EXPECT_LE(std::fabs(levels[t].dbfs - median), 2.0) << "tune " << t << " at " << levels[t].dbfs << " dBFS";
    // The output is AC-coupled: whatever offset the drums carry, no second
    // of a tune averages above -50 dBFS.
    EXPECT_LT(levels[t].worstMean, 32768 * 0.0031623) << "tune " << t;
  }
}

}  // namespace
