// What is heard when the front end lets go of the sound: at the play
// hand-off and at Quit, both while the background music still holds notes.
// The voices fall silent without a thump (a frozen oscillator at full
// level, a step of direct current fading over a second), and nowhere in the
// session does the output carry an offset.
#include <gtest/gtest.h>

#include <cmath>

#include "scenario.h"

namespace {

using scenario::Look;
using scenario::Sound;

// A module of one empty pattern: the player plays eight seconds of silence,
// so whatever the hand-off leaves behind is heard on its own.
std::string SilentModule() {
  std::string data(1084 + 1024, '\0');
  data.replace(0, 5, "Quiet");
  data[950] = 1;
  data.replace(1080, 4, "M.K.");
  return data;
}

// -40 and -50 dBFS in 16-bit units, on the mono mix.
constexpr double kStepLimit = 32768 * 0.01;
constexpr double kMeanLimit = 32768 * 0.0031623;

// The largest one-second mean of the recording, in steps of 10 ms.
double WorstSecondMean(const Sound& s, double& at) {
  std::vector<double> cum(s.mono.size() + 1, 0);
  for (size_t i = 0; i < s.mono.size(); ++i) cum[i + 1] = cum[i] + s.mono[i];
  double worst = 0;
  at = -1;
  for (size_t i = 0; i + scenario::kRate <= s.mono.size(); i += scenario::kRate / 100) {
    const double m = std::fabs(cum[i + scenario::kRate] - cum[i]) / scenario::kRate;
    if (m > worst) worst = m, at = static_cast<double>(i) / scenario::kRate;
  }
  return worst;
}

TEST(HandOffSound, PlayAndQuitWhileNotesSoundEndSilent) {
  struct Case {
    const char* name;
    double at;          // when the button is pressed, music playing
    const char* press;  // the clicks
  } cases[] = {
      // Moments at which the held notes of tunes 1 and 2 used to freeze into a thump.
      {"play run at 5 s", 5.0, "move 32 40\nclick\nmove 40 410\nclick"},  // tag the silent song, Play Song
      {"quit at 5 s", 5.0, "move 380 410\nclick"},
      {"play run at 10 s", 10.0, "move 32 40\nclick\nmove 40 410\nclick"},  // tag the silent song, Play Song
      {"quit at 10 s", 10.0, "move 380 410\nclick"},
      {"play run at 14 s", 14.0, "move 32 40\nclick\nmove 40 410\nclick"},  // tag the silent song, Play Song
      {"quit at 14 s", 14.0, "move 380 410\nclick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scenario::TempDir dir;
    const std::string drive = dir.path + "/c";
    std::filesystem::create_directories(drive);
    testsupport::WriteFile(drive + "/AAQUIET.MOD", SilentModule());
    const double end = c.at + 7;
    host::SessionOptions o =
        scenario::Options(drive, scenario::TimedScript({{c.at, c.press}}, end, 0.05), dir.path + "/s.wav");
    o.tail = "X";
    const scenario::Watched w = scenario::RunWatched(o);
    const Sound rec = scenario::ReadSound(o.recordFile);
    ASSERT_GT(rec.seconds(), end - 0.5);

    // The sound is let go just before the text screen comes.
    double text = -1;
    for (const Look& l : w.looks)
      if (l.at > c.at && l.kind == Look::Text) {
        text = l.at;
        break;
      }
    ASSERT_GT(text, c.at + 1) << "the front end handed over";
    EXPECT_GT(scenario::Peak(rec, rec.at(text - 0.6), rec.at(text - 0.2)), 500) << "notes were still sounding";
    const float after = scenario::Peak(rec, rec.at(text), rec.at(text + 4));
    EXPECT_LT(after, kStepLimit) << "no step above -40 dBFS after the hand-off at " << text;

    double at = 0;
    const double mean = WorstSecondMean(rec, at);
    EXPECT_LT(mean, kMeanLimit) << "a one-second mean of " << 20 * std::log10(mean / 32768) << " dBFS at " << at;
  }
}

}  // namespace
