// Start-up, the start-up check's prompt and quitting, as a user sees them:
// the text console's lines, the files on drive C, the keystrokes left for
// the command interpreter.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/main_screen.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Ended;
using quibrig::Rig;
using testsupport::Keys;
using testsupport::MainScreenShown;

// The six settings lines that follow the path in QUIB.CFG. Tests put their own path line in front,
// so a changed path can be told apart from a changed setting.
const std::string kPlayerLines = "22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

// "Kill.exe" and Enter with the scan codes of a US keyboard (hex).
constexpr char kKillExe[] = "4B:25 69:17 6C:26 6C:26 2E:34 65:12 78:2D 65:12 0D:32 ";

// The play list is written beforehand so that its deletion on quitting can be seen. The check runs
// before Esc, which proves that the key reached the main screen and not an earlier prompt.
TEST(Startup, EscOnTheMainScreenQuitsAndLeavesKillExeForTheInterpreter) {
  Rig rig;
  rig.mods("", {"SONG.MOD"});
  rig.write("QUIB/QuibPlay.lst", "SONG\r\n");
  rig.quietMusic();
  rig.at(1.0).check([](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)); }).esc();
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  pc::Machine& m = rig.machine();
  EXPECT_EQ(m.vga.mode(), pc::VideoMode::Text80x25);
  EXPECT_EQ(m.vga.palette(), pc::DefaultPalette());
  EXPECT_EQ(Keys(rig.keyboardBuffer()), kKillExe);
  EXPECT_FALSE(rig.exists("QUIB/QuibPlay.lst"));
  EXPECT_FALSE(rig.exists("QUIB/QUIB.CFG")) << "no file is written when C:\\ holds MOD files";
  EXPECT_TRUE(rig.finished());
}

// The mouse way out must leave the same keystrokes and text mode as Esc, here with no play list to
// delete.
TEST(Startup, QuitButtonQuitsWithoutAPlayList) {
  Rig rig;
  rig.mods("", {"SONG.MOD"});
  rig.quietMusic();
  rig.at(1.0).click(380, 410);
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  EXPECT_EQ(Keys(rig.keyboardBuffer()), kKillExe);
  EXPECT_EQ(rig.machine().vga.mode(), pc::VideoMode::Text80x25);
}

// The main screen has its colours also when the clips cannot be loaded
// (no Sounds.000 on the drive).
TEST(Startup, WithoutTheSoundBankTheMainScreenHasItsColours) {
  Rig rig;
  rig.mods("", {"SONG.MOD"});
  rig.quietMusic();
  // Guards the premise: if the rig supplied the bank, the colour checks below would pass without
  // testing this case.
  ASSERT_FALSE(rig.exists("QUIB/Sounds.000"));
  rig.at(1.0).check([](pc::Machine& m) {
    EXPECT_TRUE(MainScreenShown(m));
    // Components are the VGA's six-bit values, 0 to 63, so entry 7 below is full white. The
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(m.vga.paletteEntry(0), (pc::Rgb6{0, 0, 33}));
    EXPECT_EQ(m.vga.paletteEntry(15), (pc::Rgb6{45, 50, 55}));
    EXPECT_EQ(m.vga.paletteEntry(11), (pc::Rgb6{60, 0, 0}));
    EXPECT_EQ(m.vga.paletteEntry(7), (pc::Rgb6{63, 63, 63}));
  });
  rig.run("X", 0.1);
}

// The tail is empty, which would otherwise bring up the title screen, yet the machine is in text
// mode at the end with this one line on it and no keystrokes left behind.
TEST(Startup, NoMouseMeansAMessageOnTheTextScreenAndTheEnd) {
  Rig rig(pc::MachineConfig{.mouse = false});
  rig.mods("", {"SONG.MOD"});
  EXPECT_EQ(rig.run("", 1.0), Ended::Exit);
  EXPECT_EQ(rig.machine().vga.mode(), pc::VideoMode::Text80x25);
  ASSERT_EQ(rig.lines().size(), 1u);
  EXPECT_EQ(rig.lines()[0], "No mouse was found! A Mouse is required for Quib");
  EXPECT_TRUE(rig.keyboardBuffer().empty());
}

// The folder holds a module, but the saved path without its backslash finds none. Typing the very
// same text succeeds because the backslash is added to the entry before the second count.
TEST(Startup, PathWithoutBackslashIsAskedForCountedAgainWithItAndSaved) {
  Rig rig;
  rig.mods("MUSIC", {"TUNE.MOD"});
  rig.write("QUIB/QUIB.CFG", "C:\\MUSIC\r\n" + kPlayerLines);
  rig.quietMusic();
  rig.at(0.5).type("C:\\MUSIC").enter();
  rig.wait(1.0).check([](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)); });
  rig.check([](pc::Machine& m) {
    std::string why;
    EXPECT_TRUE(quibrig::TextAt(m, 12, 34, "TUNE    ", 6, 15, false, 8, &why)) << why;
  });
  // The program is still on its main screen when the time runs out, so the session ends and not
  // the program.
  EXPECT_EQ(rig.run("X", 0.1), Ended::SessionEnd);
  ASSERT_EQ(rig.lines().size(), 2u);
  EXPECT_EQ(rig.lines()[0], "No MOD files where found in! C:\\MUSIC");
  // The console shows the entry as typed; the added backslash appears only in the saved file.
  EXPECT_EQ(rig.lines()[1], "Enter Full Drive and Path name :C:\\MUSIC");
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\MUSIC\\\r\n" + kPlayerLines);
}

// Two rounds of message and prompt make four lines: first a folder that does not exist, then one
// that exists but is empty. Only a path that yields modules is saved, so the bare Enter leaves
// QUIB.CFG as it was.
TEST(Startup, PromptAgainForAnEmptyDirectoryAndAnEmptyEntryEndsTheProgram) {
  Rig rig;
  std::filesystem::create_directories(rig.host("EMPTY"));
  const std::string config = "C:\\NOPE\\\r\n" + kPlayerLines;
  rig.write("QUIB/QUIB.CFG", config);
  rig.at(0.5).type("C:\\EMPTY\\").enter().wait(0.5).enter();
  EXPECT_EQ(rig.run("X", 2.0), Ended::Exit);
  ASSERT_EQ(rig.lines().size(), 4u);
  EXPECT_EQ(rig.lines()[0], "No MOD files where found in! C:\\NOPE\\");
  EXPECT_EQ(rig.lines()[1], "Enter Full Drive and Path name :C:\\EMPTY\\");
  EXPECT_EQ(rig.lines()[2], "No MOD files where found in! C:\\EMPTY\\");
  EXPECT_EQ(rig.lines()[3], "Enter Full Drive and Path name :");
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), config) << "nothing saved";
  EXPECT_TRUE(rig.keyboardBuffer().empty()) << "no Kill.exe on this way out";
  EXPECT_TRUE(rig.finished());
}

// The three blanks are cut for the search only. With no prompt nothing is saved, so the file keeps
// them.
TEST(Startup, TrailingBlanksOfTheSavedPathAreCutBeforeTheSearch) {
  Rig rig;
  rig.mods("MODS", {"TUNE.MOD"});
  const std::string config = "C:\\MODS\\   \r\n" + kPlayerLines;
  rig.write("QUIB/QUIB.CFG", config);
  rig.quietMusic();
  rig.at(1.0).check([](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)); });
  rig.run("X", 0.1);
  EXPECT_TRUE(rig.lines().empty()) << "no prompt";
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), config);
}

TEST(Startup, EmptyTailShowsTheTitleScreenFirst) {
  Rig rig;
  rig.mods("", {"SONG.MOD"});
  rig.quietMusic();
  rig.at(1.0).check([](pc::Machine& m) {
    EXPECT_FALSE(MainScreenShown(m));
    EXPECT_EQ(m.vga.pixel(126, 102), 7) << "the first block letter's tile";
  });
  // The script gives no key or click, so the title screen has to give way to the main screen by
  // itself between 1 and 6 seconds.
  rig.at(6.0).check([](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)); });
  rig.run("", 0.1);
  EXPECT_TRUE(rig.finished());
}

// Half a second is early enough to tell: with an empty tail the title screen is still up after a
// full second. The last tail shows that leading blanks do not hide the text after them.
TEST(Startup, AnyOtherTailSkipsTheTitleScreen) {
  for (const char* tail : {"X", "s.1.1.2.2", "  X"}) {
    Rig rig;
    rig.mods("", {"SONG.MOD"});
    rig.quietMusic();
    rig.at(0.5).check([tail](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)) << tail; });
    rig.run(tail, 0.1);
    // Not even the tail with numbers in it may make the program write its batch file.
    EXPECT_FALSE(rig.exists("QUIB/0.bat")) << tail;
  }
}

}  // namespace

// "Amiga Classics" is no 8.3 name, so it is saved as AMIGAC~1: the blank dropped, the first six
// letters in capitals, then ~1. The missing backslash is added, while the drive letter stays lower
// case.
TEST(Startup, PathTypedByLongNamesIsSavedInItsShortForm) {
  Rig rig;
  rig.mods("Amiga Classics", {"TUNE.MOD"});
  rig.write("QUIB/QUIB.CFG", "C:\\NOPE\\\r\n" + kPlayerLines);
  rig.quietMusic();
  rig.at(0.5).type("c:\\Amiga Classics").enter();
  rig.wait(1.0).check([](pc::Machine& m) { EXPECT_TRUE(MainScreenShown(m)); });
  EXPECT_EQ(rig.run("X", 0.1), Ended::SessionEnd);
  // The rest as typed, as the prompt keeps it.
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "c:\\AMIGAC~1\\\r\n" + kPlayerLines);
}
