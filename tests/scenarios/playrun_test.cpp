// A play run as a user has it: three demo songs tagged on two pages of a
// drive with more than 96 modules, played with the session recorded. The
// recording holds the three songs in list order, each exactly as the
// player alone plays it, with silent pauses between them while the front
// end counts down; the command interpreter runs 0.bat three times; then the
// main screen is back.
#include <gtest/gtest.h>

#include <cstdio>

#include "scenario.h"
#include "support/main_screen.h"
#include "support/mod_file.h"

namespace {

using scenario::Look;
using scenario::Sound;

// A small valid module: the header with a title, one pattern, the M.K. tag.
std::string Filler(int i) { return testsupport::ModFile("Filler " + std::to_string(i)).str(); }

std::string ClickCell(int cell) {
  return "move " + std::to_string(testsupport::CellX(cell)) + " " + std::to_string(testsupport::CellY(cell)) +
         "\nclick";
}

TEST(RecordedPlayRun, ThreeSongsAcrossTwoPagesAreRecordedInOrderWithThePausesBetween) {
  scenario::TempDir dir;
  const std::string c = dir.path + "/c";
  // The demo modules and a hundred fillers FILL001..FILL100, which sort
  // between ELISE and GREENSL: page 0 holds CANON, ELISE and FILL001..094,
  // page 1 FILL095..100, then GREENSL (cell 7), HALLKING, MINUET (cell 9)...
  std::filesystem::create_directories(c);
  for (const auto& e : std::filesystem::directory_iterator(scenario::DemoDir()))
    std::filesystem::copy_file(e.path(), c + "/" + e.path().filename().string());
  for (int i = 1; i <= 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/FILL%03d.MOD", i);
    testsupport::WriteFile(c + name, Filler(i));
  }
  const double end = 160;
  const std::string script = scenario::TimedScript({{1.0, ClickCell(2)},          // ELISE
                                                    {1.2, "move 46 372\nclick"},  // next page
                                                    {1.6, ClickCell(7)},          // GREENSL
                                                    {1.8, ClickCell(9)},          // MINUET
                                                    {1.9, "shot page1.png"},
                                                    {2.0, "move 40 410\nclick"},  // Play Song
                                                    {end - 0.5, "shot end.png"}},
                                                   end, 0.25);
  host::SessionOptions o = scenario::Options(c, script, dir.path + "/run.wav");
  o.tail = "X";
  bool page1Seen = false, endSeen = false;
  scenario::Watched w = scenario::RunWatched(o, [&](const std::string& file, pc::Machine& m) {
    std::string why;
    if (file == "page1.png") {
      // Page 1 with its two songs tagged.
      page1Seen = true;
      EXPECT_TRUE(quibrig::TextAt(m, 12, 34, "FILL095 ", 6, 15, false, 8, &why)) << why;
      EXPECT_TRUE(quibrig::TextAt(m, 12, 34 + 27 * 6, "GREENSL ", 11, 15, false, 8, &why)) << why;
      EXPECT_TRUE(quibrig::TextAt(m, 12, 34 + 27 * 7, "HALLKING", 6, 15, false, 8, &why)) << why;
      EXPECT_TRUE(quibrig::TextAt(m, 12, 34 + 27 * 8, "MINUET  ", 11, 15, false, 8, &why)) << why;
      return;
    }
    // At the end: the main screen on page 0 again (the run carried the
    // cursor of a fresh start), nothing tagged, and the music going on with
    // the tune after the one that played before the run.
    endSeen = true;
    EXPECT_TRUE(scenario::MainScreenShown(m));
    EXPECT_TRUE(quibrig::TextAt(m, 12, 34, "CANON   ", 6, 15, false, 8, &why)) << why;
    EXPECT_TRUE(quibrig::TextAt(m, 12, 61, "ELISE   ", 6, 15, false, 8, &why)) << why;
    EXPECT_TRUE(quibrig::TextAt(m, 175, 455, "2", 14, -1, false, 8, &why)) << why;
  });
  EXPECT_TRUE(page1Seen);
  EXPECT_TRUE(endSeen);

  EXPECT_EQ(w.count("C:\\QUIB>0"), 3) << "the interpreter ran 0.bat for each song";
  EXPECT_EQ(testsupport::ReadFile(c + "/QUIB/QUIBPLAY.LST"), "ELISE\r\nGREENSL\r\nMINUET\r\n");

  const Sound rec = scenario::ReadSound(o.recordFile);
  // Play Song answers with effect 2 (clip 5), heard through the music. (Its
  // own repeated figures match it more loosely a few tenths later.)
  {
    Sound head;
    head.mono.assign(rec.mono.begin(), rec.mono.begin() + static_cast<long>(rec.at(5.0)));
    std::vector<double> h;
    const std::vector<double> play = scenario::Peaks(scenario::Match(head, scenario::Clip(5)), 0.8, 0.3, &h);
    ASSERT_EQ(play.size(), 1u);
    EXPECT_NEAR(play[0], 2.05, 0.05);
    EXPECT_GT(h[0], 0.9);
  }
  const char* songs[3] = {"ELISE.MOD", "GREENSL.MOD", "MINUET.MOD"};
  const double lengths[3] = {37, 51, 50};  // seconds, a little more than each song
  double from = 0;
  double starts[3] = {}, ends[3] = {};
  for (int k = 0; k < 3; ++k) {
    const Sound alone = scenario::RenderAlone(songs[k], lengths[k]);
    const std::vector<scenario::Span> sp = scenario::Spans(alone, 50, 5.0);
    ASSERT_EQ(sp.size(), 1u) << songs[k];
    double match = 0;
    const long at = scenario::Locate(rec, alone, from, match);
    ASSERT_GE(at, 0) << songs[k];
    starts[k] = static_cast<double>(at) / scenario::kRate + sp[0].start;
    ends[k] = static_cast<double>(at) / scenario::kRate + sp[0].end;
    EXPECT_GT(match, 0.999) << songs[k] << " sounds as the player alone plays it";
    if (k == 0) {
      EXPECT_NEAR(static_cast<double>(at) / scenario::kRate, 2.05 + 2.0, 0.2) << "two seconds after Play Song";
    }
    from = ends[k];
  }
  for (int k = 0; k + 1 < 3; ++k) {
    // Between two songs: the front end restarts, counts down four seconds
    // on its pause panel and waits two more while the sound is shut down.
    const double gap = starts[k + 1] - ends[k];
    EXPECT_GT(gap, 6.0) << k;
    EXPECT_LT(gap, 10.0) << k;
    EXPECT_LT(scenario::Peak(rec, rec.at(ends[k] + 0.01), rec.at(starts[k + 1] - 0.01)), 50) << "silence " << k;
    double first = 0, last = 0;
    ASSERT_TRUE(w.stretch(Look::Pause, k + 2, ends[k], first, last)) << "pause before song " << k + 2;
    for (const Look& l : w.looks) {
      if (l.kind == Look::Pause) {
        EXPECT_EQ(l.of, 3) << "Song (n of 3) at " << l.at;
      }
    }
    EXPECT_LT(last, starts[k + 1]);
    // The countdown: 3, 2, 1 and 0 a second apart; the song starts four
    // seconds after the panel appeared and two more of the hand-off.
    const double three = w.digitAt('3', first);
    EXPECT_NEAR(three, first, 0.01);
    EXPECT_NEAR(w.digitAt('2', first) - three, 1.0, 0.3);
    EXPECT_NEAR(w.digitAt('1', first) - three, 2.0, 0.3);
    EXPECT_NEAR(w.digitAt('0', first) - three, 3.0, 0.3);
    EXPECT_NEAR(starts[k + 1] - first, 6.0, 0.4) << "four seconds of pause, two of the hand-off";
  }
  for (const Look& l : w.looks)
    if (l.at > starts[0] && l.at < ends[2] && l.kind == Look::Main) ADD_FAILURE() << "main screen at " << l.at;
  double first = 0, last = 0;
  EXPECT_TRUE(w.stretch(Look::Main, 0, ends[2], first, last));
  EXPECT_NEAR(last, end, 0.5) << "the main screen stays";
}

}  // namespace
