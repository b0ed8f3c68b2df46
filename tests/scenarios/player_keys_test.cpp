// The player's keys in a play run as a user has it: N ends the first song
// early and the run goes on as after the song's end (the pause for the next
// song, then the song), and the keys the front end left in the buffer for
// the command interpreter never pause, step or end the first song.
#include <gtest/gtest.h>

#include "scenario.h"
#include "support/main_screen.h"

namespace {

using scenario::Look;
using scenario::Sound;

std::string ClickCell(int cell) {
  return "move " + std::to_string(testsupport::CellX(cell)) + " " + std::to_string(testsupport::CellY(cell)) +
         "\nclick";
}

TEST(PlayerKeysInARun, NEndsTheSongAndTheRunGoesOnWithThePauseAndTheNextSong) {
  scenario::TempDir dir;
  const std::string c = dir.path + "/c";
  std::filesystem::create_directories(c);
  for (const auto& e : std::filesystem::directory_iterator(scenario::DemoDir()))
    std::filesystem::copy_file(e.path(), c + "/" + e.path().filename().string());
  const double end = 60, next = 9.0;
  const std::string script = scenario::TimedScript({{1.0, ClickCell(1)},          // CANON
                                                    {1.2, ClickCell(2)},          // ELISE
                                                    {2.0, "move 40 410\nclick"},  // Play Song
                                                    {next, "key n"}},
                                                   end, 0.25);
  host::SessionOptions o = scenario::Options(c, script, dir.path + "/run.wav");
  o.tail = "X";
  scenario::Watched w = scenario::RunWatched(o);
  EXPECT_EQ(w.count("C:\\QUIB>0"), 2) << "the interpreter ran 0.bat for each song";

  const Sound rec = scenario::ReadSound(o.recordFile);
  // The first song from its start until N, as the player alone plays it: the
  // blank the front end left behind did not pause it.
  const Sound canon = scenario::RenderAlone("CANON.MOD", 4.0);
  double match = 0;
  const long canonAt = scenario::Locate(rec, canon, 2.5, match);
  ASSERT_GE(canonAt, 0);
  const double canonStart = static_cast<double>(canonAt) / scenario::kRate;
  EXPECT_NEAR(canonStart, 2.05 + 2.0, 0.2) << "two seconds after Play Song";
  EXPECT_GT(match, 0.999) << "the first song as the player alone plays it";
  // Silent from N on, until the next song.
  const Sound elise = scenario::RenderAlone("ELISE.MOD", 37);
  const long eliseAt = scenario::Locate(rec, elise, next + 0.1, match);
  ASSERT_GE(eliseAt, 0);
  EXPECT_GT(match, 0.999) << "the second song, whole";
  const std::vector<scenario::Span> sp = scenario::Spans(elise, 50, 5.0);
  ASSERT_EQ(sp.size(), 1u);
  const double eliseStart = static_cast<double>(eliseAt) / scenario::kRate + sp[0].start;
  EXPECT_LT(scenario::Peak(rec, rec.at(next + 0.1), rec.at(eliseStart - 0.01)), 50) << "silence after N";

  // Between them the front end's pause for song 2 of 2, counting down its
  // four seconds, then the two of the hand-off: as after a song's end.
  double first = 0, last = 0;
  ASSERT_TRUE(w.stretch(Look::Pause, 2, next, first, last));
  EXPECT_LT(first - next, 1.5) << "the pause soon after N";
  const double three = w.digitAt('3', first);
  EXPECT_NEAR(three, first, 0.01);
  EXPECT_NEAR(w.digitAt('0', first) - three, 3.0, 0.3);
  EXPECT_NEAR(static_cast<double>(eliseAt) / scenario::kRate - first, 6.0, 0.4)
      << "four seconds of pause, two of the hand-off";
  // After the last song, the main screen.
  EXPECT_TRUE(w.stretch(Look::Main, 0, eliseStart + sp[0].length(), first, last));
  EXPECT_NEAR(last, end, 0.5);
}

}  // namespace
