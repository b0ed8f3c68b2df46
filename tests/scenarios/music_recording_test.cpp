// The background music as a recording of the main screen holds it: tune 1
// of Music.000, its notes starting where the MIDI data puts them at the
// tempo it sets, and sounding at their pitches.
#include <gtest/gtest.h>

#include <cstdio>

#include "scenario.h"

namespace {

using scenario::Sound;

// Loudness rise at time t: the energy of the next 10 ms over that of the
// 10 ms before, in decibels, from running sums of the squared samples.
struct Rise {
  std::vector<double> cum;
  explicit Rise(const Sound& s) : cum(s.mono.size() + 1, 0) {
    for (size_t i = 0; i < s.mono.size(); ++i) cum[i + 1] = cum[i] + static_cast<double>(s.mono[i]) * s.mono[i];
  }
  double at(double t) const {
    const auto i = static_cast<size_t>(t * scenario::kRate), w = static_cast<size_t>(0.010 * scenario::kRate);
    if (i < w || i + w >= cum.size()) return 0;
    return 10 * std::log10((1 + cum[i + w] - cum[i]) / (1 + cum[i] - cum[i - w]));
  }
};

TEST(RecordedMusic, TheMainScreenPlaysTuneOneAtItsTempoAndPitches) {
  scenario::TempDir dir;
  host::SessionOptions o = scenario::Options(dir.path + "/c", "wait 20\n", dir.path + "/music.wav");
  o.tail = "X";  // no title screen: the music starts with the main screen
  host::RunSession(o);
  const Sound rec = scenario::ReadSound(o.recordFile);
  ASSERT_GT(rec.seconds(), 19.9);

  const scenario::Tune tune = scenario::ReadTune(1, 20);
  ASSERT_GT(tune.notes.size(), 100u);
  // Onsets of notes: the times at which any notes start (chords as one).
  std::vector<double> starts;
  for (const scenario::Note& n : tune.notes)
    if (starts.empty() || n.at - starts.back() > 0.005) starts.push_back(n.at);

  // Not silent: every half second from the end of the start-up effect on
  // holds sound.
  for (double t = 3; t + 0.5 <= 19.9; t += 0.5) EXPECT_GT(scenario::Peak(rec, rec.at(t), rec.at(t + 0.5)), 1000) << t;

  // Where the tune starts in the recording: the lag, within the first beat,
  // at which the note starts after the start-up effect meet the loudness
  // rises best.
  const Rise rise(rec);
  constexpr double kFrom = 3.0, kTo = 19.5;
  auto fit = [&](double lag, double scale) {
    double sum = 0;
    for (double s : starts)
      if (s * scale + lag > kFrom && s * scale + lag < kTo) sum += rise.at(s * scale + lag);
    return sum;
  };
  double lag = 0, best = -1e9;
  for (double l = 0; l < 0.3; l += 0.001)
    if (fit(l, 1) > best) best = fit(l, 1), lag = l;
  EXPECT_LT(lag, 0.1) << "the tune starts with the main screen";

  // The rises of the recording: peaks of at least 6 dB, 40 ms apart.
  std::vector<double> onsets;
  for (double t = kFrom; t < kTo;) {
    if (rise.at(t) < 6) {
      t += 0.001;
      continue;
    }
    double top = t;
    for (double u = t; u < t + 0.04; u += 0.001)
      if (rise.at(u) > rise.at(top)) top = u;
    onsets.push_back(top);
    t = top + 0.04;
  }
  // With the tempo scaled by `scale`: the share of the recording's onsets
  // that fall within 20 ms of a note start, and of the note starts that
  // have one.
  auto shares = [&](double scale, double& heard, double& played) {
    int ok = 0, hit = 0, total = 0;
    for (double on : onsets) {
      double near = 1e9;
      for (double s : starts) near = std::min(near, std::fabs(s * scale + lag - on));
      ok += near <= 0.020;
    }
    for (double s : starts) {
      const double t = s * scale + lag;
      if (t < kFrom + 0.05 || t > kTo - 0.05) continue;
      ++total;
      double near = 1e9;
      for (double on : onsets) near = std::min(near, std::fabs(t - on));
      hit += near <= 0.020;
    }
    heard = onsets.empty() ? 0 : static_cast<double>(ok) / static_cast<double>(onsets.size());
    played = total ? static_cast<double>(hit) / total : 0;
  };
  double heard = 0, played = 0;
  shares(1.0, heard, played);
  EXPECT_GE(onsets.size(), 20u);
  EXPECT_GE(heard, 0.7) << "most onsets heard are note starts of tune 1";
  EXPECT_GE(played, 0.4) << "and many note starts are heard";
  // At a tempo one per cent off the notes no longer line up: the match
  // above is the tempo's.
  for (double scale : {0.99, 1.01}) {
    double h = 0, p = 0;
    shares(scale, h, p);
    EXPECT_LT(h, heard / 3) << scale;
  }

  // Pitch: each longer note above 200 Hz sounds at its own frequency, at
  // least 6 dB above the semitones on either side, in the 150 ms after its
  // attack.
  int pitched = 0, right = 0;
  for (const scenario::Note& n : tune.notes) {
    const double f = scenario::KeyHz(n.key), semi = std::pow(2.0, 1 / 12.0);
    if (n.channel > 5 || f < 200 || n.length < 0.2 || n.at + lag < kFrom || n.at + lag > kTo) continue;
    const size_t from = rec.at(n.at + lag + 0.03), len = rec.at(0.15);
    const double p0 = scenario::PowerAt(rec, from, len, f);
    const double lo = scenario::PowerAt(rec, from, len, f / semi), hi = scenario::PowerAt(rec, from, len, f * semi);
    ++pitched;
    const bool ok = p0 > 4 * lo && p0 > 4 * hi;
    right += ok;
    if (!ok)
      std::printf("note %d at %.3f: %.1f dB, %.1f dB\n", n.key, n.at, 10 * std::log10(p0 / lo),
                  10 * std::log10(p0 / hi));
  }
  EXPECT_GE(pitched, 20);
  EXPECT_GE(right, pitched * 9 / 10);
}

}  // namespace
