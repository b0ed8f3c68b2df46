// The play hand-off as the command interpreter and the user see it: the play
// list and batch file byte for byte, the keystrokes left behind, the pause
// between songs, and every way a resumed run goes on.
#include "flow/playoff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "flow/state.h"
#include "support/main_screen.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Ended;
using quibrig::Rig;
using quibrig::TextAt;
using testsupport::CellX;
using testsupport::CellY;
using testsupport::Keys;
using testsupport::MainScreenShown;

// The seven lines of QUIB.CFG in order: directory, frequency, interrupt, DMA buffer, card type,
// filter and analyser. With both switches Off, the player's options come out as /H:22000 /I:7
// /B:31000 /PRO, without /FLT or /S.
constexpr char kConfig[] = "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";
// "0", Enter, blank.
constexpr char kRunBatch[] = "30:0B 0D:32 20:39 ";

// The number is padded to three digits so that sorting by name and sorting by number agree: file 5
// is F005, file 98 is F098 and file 100 is F100. The tests count on this when they turn a cell or
// a cursor into a name.
std::string Name(int i) {
  char buf[16];
  snprintf(buf, sizeof buf, "F%03d", i);
  return buf;
}

// The whole expected 0.bat for one song under kConfig. `song` comes without its extension; `tail`
// is what the restarted program is given, S.tune.cursor.next.count, where `next` is the number of
// the song to play after this one.
std::string Batch(const std::string& song, const std::string& tail) {
  return "Echo off\r\nWowii C:\\MODS\\" + song + ".MOD /H:22000 /I:7 /B:31000 /PRO >nul\r\nQuib " + tail + "\r\n";
}

// Every test starts from a drive with 100 modules, enough for a second page: page 0 ends at F096,
// so cell 1 of page 1 is F097. A test that needs another start of the program makes a second Rig
// and fills it by itself, as SetUp fills just this one.
struct Play : ::testing::Test {
  Rig rig;
  std::string why;
  void SetUp() override {
    std::vector<std::string> names;
    for (int i = 1; i <= 100; ++i) names.push_back(Name(i) + ".MOD");
    rig.mods("MODS", names);
    rig.write("QUIB/QUIB.CFG", kConfig);
    rig.quietMusic();
  }
  // Puts down the play list as an earlier start of the program would have left it: one name per
  // line without extension, each line ended by CR LF.
  void List(const std::string& text) { rig.write("QUIB/QuibPlay.Lst", text); }
  // The pause panel for `song`, `current` of `count`, with `digit` counting.
  void ExpectPause(pc::Machine& m, const std::string& song, int current, int count, char digit) {
    // Points on the frame, inside it and just outside: the frame still reaches x = 350, and x =
    // 351 is already background, so a panel one pixel too wide fails here.
    EXPECT_EQ(m.vga.pixel(0, 400), 15);
    EXPECT_EQ(m.vga.pixel(350, 479), 15);
    EXPECT_EQ(m.vga.pixel(100, 405), 0);
    EXPECT_EQ(m.vga.pixel(5, 440), 0);
    EXPECT_EQ(m.vga.pixel(345, 440), 7);
    EXPECT_EQ(m.vga.pixel(100, 475), 7);
    EXPECT_EQ(m.vga.pixel(351, 440), 0);
    EXPECT_TRUE(TextAt(m, 7, 410, "Pausing....", 0, 15, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 102, 410, std::string(1, digit), 0, 15, false, 8, &why)) << digit << ": " << why;
    EXPECT_TRUE(TextAt(m, 111, 410, " Seconds", 0, 15, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 7, 435, "Press ESC to Abort or J to Jump to next song", 11, 15, false, 7, &why)) << why;
    // The panel writes the extension as ".Mod", while the batch file has ".MOD".
    const std::string line3 =
        "Next Song: " + song + ".Mod   Song (" + std::to_string(current) + " of " + std::to_string(count) + ")";
    EXPECT_TRUE(TextAt(m, 7, 460, line3, 0, -1, false, 8, &why)) << why;
  }
};

TEST_F(Play, ThreeTaggedAcrossTwoPagesMakeThePlayListAndTheFirstBatchFile) {
  rig.at(1.0).click(CellX(5), CellY(5));                    // F005 on page 0
  // The tag made on page 0 has to survive this change of page; F005 in the play list below proves
  // it.
  rig.click(46, 372).wait(0.2);                             // page 1
  rig.click(CellX(2), CellY(2)).click(CellX(4), CellY(4));  // F098, F100
  rig.click(40, 410);                                       // Play Song
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/QuibPlay.Lst"), "F005\r\nF098\r\nF100\r\n");
  // Tune 1 started at start-up, so the next tune is 2; the cursor is the
  // main screen's CursorIndex, 0 on a fresh start.
  EXPECT_EQ(rig.read("QUIB/0.bat"), Batch("F005", "S.2.0.2.3"));
  // These keys make the interpreter run 0.bat once the program has ended; without them the files
  // would be written and no song would start.
  EXPECT_EQ(Keys(rig.keyboardBuffer()), kRunBatch);
  EXPECT_EQ(rig.machine().vga.mode(), pc::VideoMode::Text80x25);
  EXPECT_TRUE(rig.finished());
}

TEST_F(Play, NothingTaggedLeavesAnEmptyPlayListAndStaysOnTheMainScreen) {
  rig.at(1.0).click(40, 410).wait(0.3).check([](pc::Machine& m) {
    EXPECT_TRUE(MainScreenShown(m));
    EXPECT_EQ(m.vga.pixel(40, 404), 7) << "Play Song raised again";
  });
  // SessionEnd, not Exit: the program is still running when the scripted session is over, so an
  // empty selection does not end it.
  EXPECT_EQ(rig.run("X", 0.1), Ended::SessionEnd);
  // Existence is checked separately, so that the empty text below is known to come from a file
  // that is there.
  EXPECT_TRUE(rig.exists("QUIB/QuibPlay.Lst"));
  EXPECT_EQ(rig.read("QUIB/QuibPlay.Lst"), "");
  EXPECT_FALSE(rig.exists("QUIB/0.bat"));
}

TEST_F(Play, ResumeShowsThePauseCountsDownAndHandsOverTheNextSong) {
  List("F005\r\nF098\r\nF100\r\n");
  const char digits[] = "3210";
  // The checks fall at 0.5, 1.5, 2.5 and 3.5 seconds, in the middle of each digit's second, so a
  // small shift in timing does not matter.
  for (int k = 0; k < 4; ++k)
    rig.at(0.5 + k).check([&, k](pc::Machine& m) { ExpectPause(m, "F098", 2, 3, digits[k]); });
  // Tune 1, cursor 7, song 2 of 3 is next. The new tail differs only in `next`, now 3: a resume
  // that goes straight to the next song starts no tune, so the tune number does not move on.
  EXPECT_EQ(rig.run("S.1.7.2.3", 5.0), Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/0.bat"), Batch("F098", "S.1.7.3.3"));
  EXPECT_EQ(Keys(rig.keyboardBuffer()), kRunBatch);
  EXPECT_EQ(rig.read("QUIB/QuibPlay.Lst"), "F005\r\nF098\r\nF100\r\n") << "never changed during a run";
  EXPECT_TRUE(rig.finished());
}

TEST_F(Play, AnotherKeyDuringThePauseIsConsumedAndIgnored) {
  List("F005\r\nF098\r\nF100\r\n");
  // The key comes at 0.5 and the check at 1.5, where an undisturbed countdown shows '2'. A key
  // that restarted or ended the pause would show here.
  rig.at(0.5).key('x', 0x2D).wait(1.0).check([&](pc::Machine& m) { ExpectPause(m, "F100", 3, 3, '2'); });
  EXPECT_EQ(rig.run("S.4.0.3.3", 6.0), Ended::Exit);
  // After the last song `next` is 4 of 3. That is how the following start knows that the run is
  // complete.
  EXPECT_EQ(rig.read("QUIB/0.bat"), Batch("F100", "S.4.0.4.3"));
  // An 'x' still in the buffer would reach the interpreter ahead of the "0" and spoil the command.
  EXPECT_EQ(Keys(rig.keyboardBuffer()), kRunBatch);
}

TEST_F(Play, RunCompleteGoesToTheMainScreenWithTheCursorsPage) {
  // S.1.7.4.3: song 4 of 3 is next, so there is no pause and no hand-over.
  rig.at(0.5).check([&](pc::Machine& m) {
    EXPECT_TRUE(MainScreenShown(m));
    EXPECT_TRUE(TextAt(m, 12, 34, "F001", 6, 15, false, 8, &why)) << why;
  });
  EXPECT_EQ(rig.run("S.1.7.4.3", 0.1), Ended::SessionEnd);
  EXPECT_FALSE(rig.exists("QUIB/0.bat"));

  // A cursor on file 99 opens page 1, and a click there tags what is shown.
  Rig again;
  std::vector<std::string> names;
  for (int i = 1; i <= 100; ++i) names.push_back(Name(i) + ".MOD");
  again.mods("MODS", names);
  again.write("QUIB/QUIB.CFG", kConfig);
  again.quietMusic();
  // Page 0 holds files 1 to 96, so cursor 99 belongs to page 1, which begins with F097; cell 3
  // there is F099.
  again.at(0.5).check([&](pc::Machine& m) { EXPECT_TRUE(TextAt(m, 12, 34, "F097", 6, 15, false, 8, &why)) << why; });
  again.click(CellX(3), CellY(3)).click(40, 410);
  // Song 2 of 1 is next, so this run is over as well and the main screen takes the clicks.
  EXPECT_EQ(again.run("S.1.99.2.1", 5.0), Ended::Exit);
  EXPECT_EQ(again.read("QUIB/QuibPlay.Lst"), "F099\r\n");
  // The 99 comes from the tail and not from the click: in the test with three tagged songs the
  // cursor stays 0 whatever is clicked.
  EXPECT_EQ(again.read("QUIB/0.bat"), Batch("F099", "S.2.99.2.1")) << "tune 1 was started at start-up";
}

TEST_F(Play, JOnTheLastSongEndsTheRunWithoutPlayingIt) {
  List("F005\r\nF098\r\nF100\r\n");
  rig.at(0.5).key('j', 0x24).wait(0.5).check([](pc::Machine& m) {
    EXPECT_TRUE(MainScreenShown(m));
    EXPECT_EQ(m.vga.pixel(300, 440), 0) << "the pause panel is erased";
  });
  // Quits from the main screen, to show which keys a quit leaves while 0.bat still names F100.
  rig.esc();
  EXPECT_EQ(rig.run("S.1.7.3.3", 5.0), Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/0.bat"), Batch("F100", "S.1.7.4.3")) << "written before the pause";
  EXPECT_EQ(Keys(rig.keyboardBuffer()).substr(0, 6), "4B:25 ") << "Kill.exe from quitting, not the batch file";
}

TEST_F(Play, JSkipsTheAnnouncedSongToTheNextOne) {
  List("F005\r\nF098\r\nF100\r\n");
  // Half a second after the key the panel announces song 3 with '3' again: the skipped-to song
  // gets a full pause of its own.
  rig.at(0.5).key('J', 0x24).wait(0.5).check([&](pc::Machine& m) { ExpectPause(m, "F100", 3, 3, '3'); });
  EXPECT_EQ(rig.run("S.1.7.2.3", 6.0), Ended::Exit);
  // The batch file for F098, written before its pause, has been replaced, and `next` has moved on
  // by two, from 2 to 4.
  EXPECT_EQ(rig.read("QUIB/0.bat"), Batch("F100", "S.1.7.4.3"));
  EXPECT_EQ(Keys(rig.keyboardBuffer()), kRunBatch);
}

TEST_F(Play, EscDuringThePauseEndsTheRunAtOnce) {
  List("F005\r\nF098\r\nF100\r\nF002\r\n");
  rig.at(0.5).esc().wait(0.5).check([](pc::Machine& m) {
    EXPECT_TRUE(MainScreenShown(m));
    EXPECT_EQ(m.vga.pixel(300, 440), 0);
  });
  EXPECT_EQ(rig.run("S.1.7.2.4", 0.1), Ended::SessionEnd);
  // The empty buffer is what ends the run: 0.bat is already there for F098, as checked below, but
  // nothing is typed to start it.
  EXPECT_TRUE(rig.keyboardBuffer().empty());
  EXPECT_TRUE(rig.exists("QUIB/QuibPlay.Lst"));
  EXPECT_EQ(rig.read("QUIB/0.bat"), Batch("F098", "S.1.7.3.4"));
}

TEST_F(Play, OneSongRunHasNoPause) {
  rig.at(1.0).click(CellX(1), CellY(1)).click(40, 410);
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/0.bat"), Batch("F001", "S.2.0.2.1"));
  // After the song the batch file's last line starts the program again.
  Rig& first = rig;
  // Stands for the restarted program: a new drive with the same play list, started with the tail
  // that the first batch file passes on. As this drive never had a 0.bat, one found at the end
  // could only come from this start.
  Rig after;
  after.mods("MODS", {"F001.MOD"});
  after.write("QUIB/QUIB.CFG", kConfig);
  after.write("QUIB/QuibPlay.Lst", first.read("QUIB/QuibPlay.Lst"));
  after.quietMusic();
  after.at(0.3).check([](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)); });
  EXPECT_EQ(after.run("S.2.0.2.1", 0.1), Ended::SessionEnd);
  EXPECT_FALSE(after.exists("QUIB/0.bat"));
}

TEST_F(Play, TailsThatAreNotAPlayRunAreAFreshStart) {
  // In turn: no numbers, too few numbers, a letter for a number, no fields at all, song 0 as the
  // next one, and a cursor out of range. None may show a pause or hand over a song.
  for (const char* tail : {"S.x", "S.1.7", "S.1.7.a.3", "S", "S.1.7.0.3", "S.1.99999.2.3"}) {
    Rig r;
    r.mods("MODS", {"F001.MOD"});
    r.write("QUIB/QUIB.CFG", kConfig);
    r.write("QUIB/QuibPlay.Lst", "F001\r\n");
    r.quietMusic();
    r.at(0.5).check([tail](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)) << tail; });
    EXPECT_EQ(r.run(tail, 0.1), Ended::SessionEnd) << tail;
    EXPECT_FALSE(r.exists("QUIB/0.bat")) << tail;
    // A fresh start leaves the old play list alone; it is written when Play Song is clicked.
    EXPECT_EQ(r.read("QUIB/QuibPlay.Lst"), "F001\r\n") << tail;
  }
}

TEST_F(Play, MissingOrShortPlayListEndsTheRunWithAMessage) {
  // The empty string means no file at all, through the `if` below. The second list has one line
  // while the tail asks for song 2, so it is too short.
  for (const char* list : {"", "F005\r\n"}) {
    Rig r;
    r.mods("MODS", {"F001.MOD"});
    r.write("QUIB/QUIB.CFG", kConfig);
    if (*list) r.write("QUIB/QuibPlay.Lst", list);
    r.quietMusic();
    r.at(0.5).check([&](pc::Machine& m) {
      EXPECT_TRUE(TextAt(m, 7, 435, "Play list is missing - play run ended", 11, 15, false, 8, &why)) << why;
    });
    r.at(3.0).check([](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)); });
    EXPECT_EQ(r.run("S.1.7.2.3", 0.1), Ended::SessionEnd);
    EXPECT_FALSE(r.exists("QUIB/0.bat"));
    EXPECT_TRUE(r.keyboardBuffer().empty());
    EXPECT_TRUE(r.finished());
  }
}

TEST_F(Play, PlayListThatCannotBeWrittenSaysSo) {
  // A folder in the play list's place: the list cannot be written, as on a
  // full disk, and it is not "missing".
  std::filesystem::create_directories(rig.host("QUIB/QuibPlay.Lst"));
  rig.at(1.0).click(CellX(1), CellY(1)).click(40, 410).wait(0.5).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 7, 435, "Cannot write QuibPlay.Lst - play run ended", 11, 15, false, 8, &why)) << why;
  });
  // The note is gone by itself after this wait, with no key pressed.
  rig.wait(2.5).check([&](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)); });
  EXPECT_EQ(rig.run("X", 0.1), Ended::SessionEnd);
  // The play list comes first; when it fails, the run stops before a batch file is made.
  EXPECT_FALSE(rig.exists("QUIB/0.bat"));
}

TEST_F(Play, BatchFileThatCannotBeWrittenEndsTheRunAndTheMainScreenStays) {
  // The current directory is on a write-protected drive.
  std::filesystem::create_directories(rig.host("RO"));
  // The last argument makes the drive read-only. 0.bat goes to the current directory and fails
  // here, while the play list is still written under C:\QUIB, or the note would name that file
  // instead.
  rig.machine().dos.mount('D', rig.host("RO"), true);
  rig.machine().dos.setDrive('D');
  std::vector<uint8_t> buttons;
  // Taken before any click, as the picture that the note must give back when it goes.
  rig.at(1.0).check([&](pc::Machine& m) { buttons = quibrig::Pixels(m, 0, 400, 350, 479); });
  rig.click(CellX(1), CellY(1)).click(40, 410).wait(0.5).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 7, 435, "Cannot write 0.bat - play run ended", 11, 15, false, 8, &why)) << why;
  });
  rig.wait(2.5).check([&](pc::Machine& m) {
    EXPECT_TRUE(MainScreenShown(m));
    // The buttons are back; Play Song shows the released look, whose inner
    // frame is dark blue (0) at the bottom and right.
    std::vector<uint8_t> now = quibrig::Pixels(m, 0, 400, 350, 479);
    // The note covers this whole area, so a button that was not redrawn would differ in far more
    // than the 98 pixels allowed for the changed look of Play Song.
    int differ = 0;
    for (size_t i = 0; i < now.size(); ++i) differ += now[i] != buttons[i];
    EXPECT_LE(differ, 80 + 18);
    EXPECT_EQ(m.vga.pixel(40, 421), 0);
  });
  rig.esc();
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  EXPECT_EQ(Keys(rig.keyboardBuffer()).substr(0, 6), "4B:25 ");
}

// A play run keeps the settings it began with: the first program writes
// them beside the play list, and each restart plays its song with them
// whatever QUIB.CFG holds by then; quitting takes the record away.
TEST_F(Play, TheRunsSettingsAreWrittenAtItsStartAndPlayedWithToItsEnd) {
  rig.at(1.0).click(CellX(1), CellY(1)).click(40, 410);
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  // The record has the format of QUIB.CFG, byte for byte, directory included.
  EXPECT_EQ(rig.read("QUIB/QuibRun.Cfg"), kConfig);

  // Differs from kConfig in all but the filter, so that each option in the player's line tells
  // which of the two files it came from.
  constexpr char kOther[] = "C:\\OTHER\\\r\n11025\r\n5\r\n8000\r\nSB\r\nOff\r\nOn\r\n";
  struct Case {
    const char* record;  // nullptr: none
    std::string line;    // the player's line of the song handed over
  } cases[] = {
      {kOther, "Wowii C:\\OTHER\\F002.MOD /H:11025 /I:5 /B:8000 /SB /S >nul"},
      {nullptr, "Wowii C:\\MODS\\F002.MOD /H:22000 /I:7 /B:31000 /PRO >nul"},
      {"C:\\OTHER\\\r\n11025\r\n", "Wowii C:\\MODS\\F002.MOD /H:22000 /I:7 /B:31000 /PRO >nul"},  // not whole
  };
  // Song 2 of 2 is resumed each time. The third record stops after two lines and is dropped as a
  // whole: even its directory is not used, and nothing is mixed with QUIB.CFG. The first one names
  // a directory that this test never fills, yet the line is composed from it.
  for (const Case& c : cases) {
    Rig r;
    r.mods("MODS", {"F001.MOD", "F002.MOD"});
    r.write("QUIB/QUIB.CFG", kConfig);
    r.write("QUIB/QuibPlay.Lst", "F001\r\nF002\r\n");
    if (c.record) r.write("QUIB/QuibRun.Cfg", c.record);
    r.quietMusic();
    // The time has to cover the pause before F002, which counts from 3 down to 0.
    EXPECT_EQ(r.run("S.2.0.2.2", 6.0), Ended::Exit);
    EXPECT_EQ(r.read("QUIB/0.bat"), "Echo off\r\n" + c.line + "\r\nQuib S.2.0.3.2\r\n")
        << (c.record ? c.record : "none");
  }

  Rig quit;
  quit.mods("MODS", {"F001.MOD"});
  quit.write("QUIB/QUIB.CFG", kConfig);
  quit.write("QUIB/QuibRun.Cfg", kConfig);
  quit.quietMusic();
  quit.at(1.0).esc();
  EXPECT_EQ(quit.run("X", 5.0), Ended::Exit);
  EXPECT_FALSE(quit.exists("QUIB/QuibRun.Cfg"));
}

TEST(ResumeTail, ParsedFromTheRight) {
  // The four numbers default to 0 so that refused tails need none. The accepted cases include
  // numbers of several digits, zeros and a blank at the end; the refused ones include a last field
  // left empty and 40000, which is too large.
  struct Case {
    const char* tail;
    bool ok;
    int tune = 0, cursor = 0, next = 0, count = 0;
  } cases[] = {
      {"S.1.7.2.3", true, 1, 7, 2, 3},
      {"S.5.3.2.4", true, 5, 3, 2, 4},
      {"S.39.1056.12.30", true, 39, 1056, 12, 30},
      {"S.0.0.2.2 ", true, 0, 0, 2, 2},
      {"S.x", false},
      {"S.1.7", false},
      {"S.1.7.2", false},
      {"S.1.7.a.3", false},
      {"S.1.7.2.", false},
      {"S.1.40000.2.3", false},
  };
  for (const Case& c : cases) {
    // No case expects -9, so a number that the parser leaves unset shows up as a mismatch.
    int tune = -9, cursor = -9, next = -9, count = -9;
    EXPECT_EQ(quib::ParseResumeTail(c.tail, tune, cursor, next, count), c.ok) << c.tail;
    // For a refused tail only the result counts; what the four variables then hold is left open.
    if (!c.ok) continue;
    EXPECT_EQ(tune, c.tune) << c.tail;
    EXPECT_EQ(cursor, c.cursor) << c.tail;
    EXPECT_EQ(next, c.next) << c.tail;
    EXPECT_EQ(count, c.count) << c.tail;
  }
}

TEST(PlayerCommandLine, DefaultSettingsExample) {
  Rig rig;
  // No session is run here: the function needs just the directory and the options, which are set
  // by hand.
  quib::State s(rig.machine(), "");
  s.settings.modPath = "C:\\MODS\\";
  s.playerOptions = "/H:22000 /I:7 /B:31000 /PRO";
  EXPECT_EQ(quib::PlayerCommandLine(s, "SONG"), "Wowii C:\\MODS\\SONG.MOD /H:22000 /I:7 /B:31000 /PRO >nul");
  // Blanks after the directory are dropped; kept, they would split the path into two arguments.
  // The empty song name below is no error and gives ".MOD".
  s.settings.modPath = "C:\\MODS\\  ";
  EXPECT_EQ(quib::PlayerCommandLine(s, ""), "Wowii C:\\MODS\\.MOD /H:22000 /I:7 /B:31000 /PRO >nul");
}

}  // namespace

// No data adds a redirection, a pipe, a line end or the end of the file to
// the batch file: a directory, song or option holding one gives no line.
TEST(PlayerCommandLine, DataNeverAddsARedirectionOrALine) {
  // `composed` tells whether a line is expected at all. Refused are '>', '<', '|' and control
  // characters such as tab, CR, LF, 0x1A (the end of a DOS text file) and 0x7F, in whichever of
  // the three parts they stand; '%' and '&' go through unchanged.
  struct Case {
    const char *modPath, *song, *options;
    bool composed;
  };
  const Case cases[] = {
      {"C:\\MODS\\", "SONG", "/H:22000 /I:7 /B:31000 /PRO", true},
      {"H:\\100%\\", "A&B", "/H:22000 /I:7 /B:31000 /PRO /FLT /S", true},
      {"C:\\CHIPTUNE>\\", "SONG", "/H:22000", false},
      {"C:\\X>>\\..\\", "SONG", "/H:22000", false},
      {"C:\\<IN\\", "SONG", "/H:22000", false},
      {"C:\\A|MORE\\", "SONG", "/H:22000", false},
      {"C:\\", "SONG>X", "/H:22000", false},
      {"C:\\", "SONG|MORE", "/H:22000", false},
      {"C:\\", "SO\r\nNG", "/H:22000", false},
      {"C:\\", "SO\x1aNG", "/H:22000", false},
      {"C:\\", "SONG", "/H:22050 >QUIB.CFG /I:7", false},
      {"C:\\", "SONG", "/H:22050 /I:<7", false},
      {"C:\\", "SONG", "/H:22050\t/I:7", false},
      {"C:\\", "SONG", "/H:22050 \x7f", false},
  };
  Rig rig;
  // One State serves all cases; each round sets both fields anew, so nothing carries over from the
  // case before.
  quib::State s(rig.machine(), "");
  for (const Case& c : cases) {
    s.settings.modPath = c.modPath;
    s.playerOptions = c.options;
    const std::optional<std::string> line = quib::PlayerCommandLine(s, c.song);
    EXPECT_EQ(line.has_value(), c.composed) << c.modPath << " " << c.song << " " << c.options;
    // A refused line compares as empty text. A composed one must match exactly, so its only
    // redirection is the ">nul" that the program adds at the end.
    EXPECT_EQ(line.value_or(""),
              c.composed ? std::string("Wowii ") + c.modPath + c.song + ".MOD " + c.options + " >nul" : "");
  }
}
