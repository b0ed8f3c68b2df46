// bench_heard's analysis over made-up recordings whose faults are known:
// music that repeats its phrases (as the demo songs and the main screen's
// tunes do), heard at another level, on a clock a little fast, with
// silences and cuts put in at known places. The analysis must find the
// recording's place by what it sounds like and follow it, not jump to a
// repeat that matches as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "heard/analysis.h"

namespace {

using heard::kRate;

constexpr size_t Ms(double ms) { return static_cast<size_t>(ms * kRate / 1000); }

// A phrase of eight notes: aliased square waves of random pitch with a
// falling envelope and now and then a burst of noise (a tracker's drum),
// the sixth note a rest.
std::vector<float> Phrase(std::mt19937& rng, size_t noteFrames) {
  std::uniform_real_distribution<float> pitch(110, 1760), noise(-1, 1);
  std::vector<float> out;
  for (int note = 0; note < 8; ++note) {
    const float hz = pitch(rng);
    const bool drum = note % 3 == 0;
    for (size_t i = 0; i < noteFrames; ++i) {
      const float env = std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(noteFrames));
      const float square = std::fmod(static_cast<float>(i) * hz / kRate, 1.0f) < 0.5f ? 1.0f : -1.0f;
      float v = 0.5f * square * env + (drum ? 0.4f * noise(rng) * env * env : 0.0f);
      if (note == 5) v = 0;
      out.push_back(v * 12000);
    }
  }
  return out;
}

// 0.1 s of silence, then sections of one phrase played four times over,
// the phrases 0.48, 0.8 and 1.12 s long in turn.
std::vector<float> Reference(double seconds) {
  std::mt19937 rng(23);
  std::vector<float> ref(Ms(100), 0.0f);
  for (int section = 0; ref.size() < seconds * kRate; ++section) {
    const std::vector<float> phrase = Phrase(rng, Ms(60 + 40 * (section % 3)));
    for (int i = 0; i < 4; ++i) ref.insert(ref.end(), phrase.begin(), phrase.end());
  }
  return ref;
}

// What the recording does at a moment of its own: a silence (the reference
// paused, or skipped when `skip`), or a cut (the reference skipped ahead).
struct Fault {
  double atSeconds;
  double ms;
  enum { kSilence, kSilenceSkipped, kCut } what;
};

// The reference as heard: after `lead` of nothing, played from its start
// at `speed` times its rate (interpolated), at `level`, with the faults.
std::vector<int16_t> Heard(const std::vector<float>& ref, double lead, double speed, float level,
                           const std::vector<Fault>& faults) {
  std::vector<int16_t> rec(static_cast<size_t>(lead * kRate), 0);
  double pos = 0;
  size_t next = 0;
  while (pos + 1 < static_cast<double>(ref.size())) {
    if (next < faults.size() && rec.size() >= faults[next].atSeconds * kRate) {
      const Fault& f = faults[next++];
      if (f.what != Fault::kCut) rec.insert(rec.end(), Ms(f.ms), 0);
      if (f.what != Fault::kSilence) pos += static_cast<double>(Ms(f.ms));
      continue;
    }
    const size_t i = static_cast<size_t>(pos);
    const double frac = pos - static_cast<double>(i);
    rec.push_back(static_cast<int16_t>(std::lround(level * (ref[i] * (1 - frac) + ref[i + 1] * frac))));
    pos += speed;
  }
  return rec;
}

std::vector<int16_t> Samples(const std::vector<float>& v) {
  std::vector<int16_t> out;
  for (float x : v) out.push_back(static_cast<int16_t>(std::lround(x)));
  return out;
}

struct Case {
  const char* name;
  double speed;
  float level;
  std::vector<Fault> faults;
};

class HeardAnalysis : public testing::TestWithParam<Case> {};

TEST_P(HeardAnalysis, ReportsExactlyTheSilencesAndCutsMadeAndThePitch) {
  const Case& c = GetParam();
  const std::vector<float> ref = Reference(40);
  const std::vector<int16_t> rec = Heard(ref, 0.6, c.speed, c.level, c.faults);
  const heard::Analysis a = heard::Analyze(rec, Samples(ref));
  ASSERT_TRUE(a.found) << "the recording was not placed (error " << a.firstError << ")";
  std::string found;
  for (const heard::Silence& x : a.silences)
    found += " silence " + std::to_string(x.at) + "+" + std::to_string(x.frames);
  for (const heard::Cut& x : a.cuts) found += " cut " + std::to_string(x.at) + "+" + std::to_string(x.frames);
  SCOPED_TRACE("found:" + found);
  std::vector<size_t> silences, cuts;
  for (const Fault& f : c.faults) (f.what == Fault::kCut ? cuts : silences).push_back(Ms(f.ms));
  ASSERT_EQ(a.silences.size(), silences.size());
  for (size_t i = 0; i < silences.size(); ++i) {
    EXPECT_NEAR(double(a.silences[i].frames), double(silences[i]), 4) << "silence " << i;
  }
  ASSERT_EQ(a.cuts.size(), cuts.size());
  for (size_t i = 0; i < cuts.size(); ++i) {
    EXPECT_NEAR(double(a.cuts[i].frames), double(cuts[i]), 6) << "cut " << i;
  }
  EXPECT_EQ(a.lost, 0u);
  EXPECT_NEAR(a.pitch, c.speed - 1, 0.00005);
}

INSTANTIATE_TEST_SUITE_P(Recordings, HeardAnalysis,
                         testing::Values(Case{"Whole", 1.0, 1.0f, {}}, Case{"QuieterAndFast", 1.0004, 0.55f, {}},
                                         Case{"Faults",
                                              1.0,
                                              1.0f,
                                              {{4.3, 30, Fault::kSilence},
                                               {8.0, 3, Fault::kSilence},
                                               {11.5, 40, Fault::kCut},
                                               {15.3, 150, Fault::kSilenceSkipped},
                                               {19.0, 200, Fault::kCut},
                                               {24.0, 700, Fault::kSilence}}},
                                         Case{"FaultsQuieterAndSlow",
                                              0.9996,
                                              0.6f,
                                              {{4.3, 30, Fault::kSilence},
                                               {8.0, 3, Fault::kSilence},
                                               {11.5, 40, Fault::kCut},
                                               {15.3, 150, Fault::kSilenceSkipped},
                                               {19.0, 200, Fault::kCut},
                                               {24.0, 700, Fault::kSilence}}}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
