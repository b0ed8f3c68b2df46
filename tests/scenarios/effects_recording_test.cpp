// The sound effects as a recording of a fresh start holds them: the title
// sound three times a second apart, the start-up effect after the title
// screen, and the tag effect at the click, each found by its waveform under
// the background music of the real Music.000.
#include <gtest/gtest.h>

#include <cstdio>

#include "scenario.h"

namespace {

using scenario::Sound;

TEST(RecordedEffects, TitleSoundThreeTimesThenStartUpEffectThenTagEffect) {
  scenario::TempDir dir;
  const double click = 7.0;
  const std::string script = scenario::TimedScript(
      {{click - 0.05, "move 30 45"}, {click, "click"}, {click + 0.5, "shot tagged.png"}}, 8.5, 100);
  host::SessionOptions o = scenario::Options(dir.path + "/c", script, dir.path + "/fx.wav");
  o.tail = "";  // a fresh start, with the title screen
  bool tagged = false;
  o.onShot = [&](const std::string&, pc::Machine& m) {
    tagged = quibrig::TextAt(m, 12, 34, "CANON   ", 11, 15);  // the first cell in the tagged look
  };
  host::RunSession(o);
  EXPECT_TRUE(tagged);
  const Sound rec = scenario::ReadSound(o.recordFile);
  ASSERT_GT(rec.seconds(), 8.0);

  // The title screen services no music: its three starts of clip 2 are the
  // clip itself, 18 timer ticks (0.989 s) apart.
  std::vector<double> h;
  const std::vector<double> title = scenario::Peaks(scenario::Match(rec, scenario::Clip(2)), 0.5, 0.3, &h);
  ASSERT_EQ(title.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_GT(h[i], 0.999) << i;
  EXPECT_LT(title[0], 0.1) << "the title screen comes first";
  EXPECT_NEAR(title[1] - title[0], 0.989, 0.01);
  EXPECT_NEAR(title[2] - title[1], 0.989, 0.01);

  // Effect 5 (clip 1) once, at the end of the title screen's last wait of
  // two seconds, and effect 1 (clip 4) at the click, both heard through the
  // music that starts with the main screen. Nowhere else does either
  // waveform come near.
  h.clear();
  const std::vector<double> start = scenario::Peaks(scenario::Match(rec, scenario::Clip(1)), 0.3, 0.3, &h);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_GT(h[0], 0.45);
  EXPECT_NEAR(start[0] - title[2], 2 * 0.989, 0.05);
  h.clear();
  const std::vector<double> tag = scenario::Peaks(scenario::Match(rec, scenario::Clip(4)), 0.3, 0.3, &h);
  ASSERT_EQ(tag.size(), 1u);
  EXPECT_GT(h[0], 0.4);
  EXPECT_GE(tag[0], click);
  EXPECT_LT(tag[0], click + 0.03) << "the tag effect answers the press";
}

}  // namespace
