// The ways a play run goes on after a song, through the whole machine: the
// command interpreter runs QUIB with the command tail, 0.bat runs the player
// and QUIB again, and the user sees the pause panel, the player or the main
// screen.
#include <gtest/gtest.h>

#include "scenario.h"
#include "support/mod_file.h"

namespace {

using scenario::Look;

// A module that plays a single row and ends: one pattern whose first row
// breaks to the next order, of which there is none.
std::string ShortSong(const std::string& title) { return testsupport::ModFile(title).breakAt(0, 0).str(); }

struct Case {
  const char* what;
  const char* tail;
  const char* list;  // the play list on the drive, or nullptr
  std::vector<scenario::Step> steps;
  std::vector<int> pauses;  // the songs whose pause panel shows, in order
  int of;                   // their count
  int batchRuns;            // times the interpreter runs 0.bat
  const char* lastLine;     // 0.BAT's last line at the end, or nullptr for no file
  double end;               // seconds the session runs
};

TEST(ResumeSession, EachTailGoesOnAsThePlayRunSays) {
  const Case cases[] = {
      {"song 2 of 3 next: both pauses, two songs, the main screen",
       "S.1.7.2.3",
       "A\r\nB\r\nC\r\n",
       {},
       {2, 3},
       3,
       2,
       "Quib S.1.7.4.3",
       20},
      {"song 4 of 3 next: the run is over", "S.1.7.4.3", "A\r\nB\r\nC\r\n", {}, {}, 0, 0, nullptr, 3},
      {"a lower-case s is a fresh start", "s.1.1.2.2", "A\r\nB\r\n", {}, {}, 0, 0, nullptr, 3},
      {"S without four numbers is a fresh start", "S.x", "A\r\nB\r\n", {}, {}, 0, 0, nullptr, 3},
      {"J on the last song ends the run",
       "S.1.7.3.3",
       "A\r\nB\r\nC\r\n",
       {{0.5, "key j"}},
       {3},
       3,
       0,
       "Quib S.1.7.4.3",
       3},
      {"Esc on song 2 of 4 ends the run",
       "S.1.7.2.4",
       "A\r\nB\r\nC\r\nD\r\n",
       {{0.5, "key Esc"}},
       {2},
       4,
       0,
       "Quib S.1.7.3.4",
       3},
      {"a run of one song has no pause",
       "X",
       nullptr,
       {{1.0, "move 30 45\nclick"}, {1.5, "move 40 410\nclick"}},
       {},
       0,
       1,
       "Quib S.2.0.2.1",
       10},
  };
  // Silent tunes: the music plays, and costs nothing to render.
  std::string quiet;
  {
    quibrig::Rig rig;
    rig.quietMusic();
    quiet = rig.read("QUIB/Music.000");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario::TempDir dir;
    const std::string drive = dir.path + "/c";
    std::filesystem::create_directories(drive + "/QUIB");
    for (const char* name : {"A", "B", "C", "D"}) testsupport::WriteFile(drive + "/" + name + ".MOD", ShortSong(name));
    testsupport::WriteFile(drive + "/QUIB/Music.000", quiet);
    if (c.list) testsupport::WriteFile(drive + "/QUIB/QUIBPLAY.LST", c.list);
    host::SessionOptions o = scenario::Options(drive, scenario::TimedScript(c.steps, c.end, 0.25), "");
    o.tail = c.tail;
    const scenario::Watched w = scenario::RunWatched(o);
    ASSERT_FALSE(w.looks.empty());

    // The pause panels, each for its song.
    std::vector<int> pauses;
    for (const Look& l : w.looks)
      if (l.kind == Look::Pause && (pauses.empty() || pauses.back() != l.song)) {
        pauses.push_back(l.song);
        EXPECT_EQ(l.of, c.of);
      }
    EXPECT_EQ(pauses, c.pauses);
    for (const Look& l : w.looks) EXPECT_NE(l.kind, Look::Title) << "never the title screen, at " << l.at;
    EXPECT_EQ(w.count("C:\\QUIB>0"), c.batchRuns);
    EXPECT_EQ(w.looks.back().kind, Look::Main) << "the main screen at the end";
    const std::string batch = testsupport::ReadFile(drive + "/QUIB/0.BAT");
    if (c.lastLine) {
      EXPECT_NE(batch.find(std::string("\r\n") + c.lastLine + "\r\n"), std::string::npos) << batch;
    } else {
      EXPECT_EQ(batch, "");
    }
    if (c.list) {
      EXPECT_EQ(testsupport::ReadFile(drive + "/QUIB/QUIBPLAY.LST"), c.list) << "never changed";
    }
  }
}

}  // namespace
