// The "Change Directory" dialog as the user sees it: typed text in upper
// case, the message for a directory without MOD files and the screen put
// back after it, Esc, and the new directory saved at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/music_file.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Rig;
using quibrig::TextAt;

const std::string kTail = "22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

struct Directory : ::testing::Test {
  Rig rig;
  void TearDown() override { EXPECT_TRUE(rig.finished()) << "the run ended before its timeline"; }
  std::string why;
  void SetUp() override {
    rig.mods("OLD", {"OLDSONG.MOD"});
    rig.mods("MODS", {"NEWSONG.MOD", "OTHER.MOD"});
    std::filesystem::create_directories(rig.host("EMPTY"));
    rig.write("QUIB/QUIB.CFG", "C:\\OLD\\\r\n" + kTail);
    rig.quietMusic();
    rig.at(1.0).click(150, 410).wait(0.2);  // Change Directory
  }
};

TEST_F(Directory, TypedPathInUpperCaseAcceptedSavedAndScanned) {
  rig.check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 50, 437, "Enter Drive and Path to MOD files", 4, 15, true, 8, &why)) << why;
    EXPECT_EQ(m.vga.pixel(1, 430), 15);
    EXPECT_EQ(m.vga.pixel(375, 479), 15);
    EXPECT_EQ(m.vga.pixel(100, 436), 0) << "sunken frame top";
    EXPECT_EQ(m.vga.pixel(369, 450), 7) << "sunken frame right";
  });
  rig.type("c:\\mods").wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 10, 450, "C:\\MODS", 0, 15, false, 8, &why)) << why;
  });
  rig.enter().wait(0.5).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 12, 34, "NEWSONG ", 6, 15, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 12, 61, "OTHER   ", 6, 15, false, 8, &why)) << why;
    EXPECT_EQ(m.vga.pixel(300, 440), 0) << "the dialog is gone";
  });
  EXPECT_EQ(rig.run("X", 0.1), quibrig::Ended::SessionEnd);
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\MODS\\\r\n" + kTail);
}

TEST_F(Directory, NoModFilesMessageThenTheScreenComesBackAndTypingStartsAgain) {
  std::vector<uint8_t> under;
  rig.check([&](pc::Machine& m) { under = quibrig::Pixels(m, 100, 100, 540, 150); });
  rig.type("c:\\empty").enter().wait(0.2).check([&](pc::Machine& m) {
    EXPECT_EQ(m.vga.pixel(100, 100), 7);
    EXPECT_EQ(m.vga.pixel(540, 150), 7);
    EXPECT_EQ(m.vga.pixel(300, 105), 15);
    EXPECT_EQ(m.vga.pixel(300, 140), 0);
    EXPECT_TRUE(TextAt(m, 110, 117, "No MOD files found in C:\\EMPTY\\", 14, 0, false, 8, &why)) << why;
  });
  rig.key('q', 0x10).wait(0.2).check([&](pc::Machine& m) {
    EXPECT_EQ(quibrig::Pixels(m, 100, 100, 540, 150), under) << "the screen under the message is back";
    EXPECT_EQ(quibrig::CountColour(m, 10, 450, 368, 465, 15), 359 * 16) << "the entry line is empty";
  });
  rig.type("c:\\mods").wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 10, 450, "C:\\MODS", 0, 15, false, 8, &why)) << why;
  });
  rig.enter().wait(0.5);
  rig.run("X", 0.1);
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\MODS\\\r\n" + kTail);
}

TEST_F(Directory, BackspaceClearsTheLastCellAndOtherBytesAreTakenUnchanged) {
  rig.key(8, 0x0E);  // on an empty entry: nothing
  rig.type("abc").key(8, 0x0E).wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 10, 450, "AB", 0, 15, false, 8, &why)) << why;
    EXPECT_EQ(quibrig::CountColour(m, 26, 450, 34, 465, 15), 9 * 16) << "the third cell is cleared";
  });
  rig.type("x1:.").key(0x82, 0).key(9, 0x0F).wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 10, 450, "ABX1:.\x82", 0, 15, false, 8, &why)) << why;
    EXPECT_EQ(quibrig::CountColour(m, 66, 450, 368, 465, 15), 303 * 16) << "Tab is not taken";
  });
  rig.esc().wait(0.3);
  rig.run("X", 0.1);
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\OLD\\\r\n" + kTail);
}

TEST_F(Directory, EscAndEnterOnAnEmptyEntryChangeNothing) {
  std::vector<uint8_t> tuneButton;
  // What the dialog covers, taken before it opened.
  rig.at(0.9).check([&](pc::Machine& m) { tuneButton = quibrig::Pixels(m, 0, 449, 214, 476); });
  rig.at(1.3).type("c:\\mods").esc().wait(0.3).check([&](pc::Machine& m) {
    EXPECT_EQ(quibrig::Pixels(m, 0, 449, 214, 476), tuneButton) << "the tune button and number come back";
    EXPECT_EQ(quibrig::CountColour(m, 1, 430, 375, 448, 0), 375 * 19) << "the rest of the panel's area is cleared";
    EXPECT_EQ(quibrig::CountColour(m, 215, 449, 375, 479, 0), 161 * 31);
    EXPECT_TRUE(TextAt(m, 12, 34, "OLDSONG ", 6, 15, false, 8, &why)) << why;
  });
  rig.click(150, 410).wait(0.2).enter().wait(0.3).check(
      [&](pc::Machine& m) { EXPECT_EQ(quibrig::Pixels(m, 0, 449, 214, 476), tuneButton); });
  rig.run("X", 0.1);
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\OLD\\\r\n" + kTail);
}

TEST_F(Directory, LongPathShowsItsLastCharactersAndStopsAtSeventyNine) {
  // C:\DEEPDIR1\...\DEEPDIR7 is 65 characters.
  std::string dos = "C:", rel;
  for (int i = 1; i <= 7; ++i) {
    dos += "\\DEEPDIR" + std::to_string(i);
    rel += "/DEEPDIR" + std::to_string(i);
  }
  rig.mods(rel.substr(1), {"DEEP.MOD"});
  rig.type(dos).wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 10, 450, dos.substr(dos.size() - 44), 0, 15, false, 8, &why)) << why;
    EXPECT_EQ(quibrig::CountColour(m, 363, 450, 368, 465, 15), 6 * 16) << "nothing past the line";
  });
  rig.enter().wait(0.5).check(
      [&](pc::Machine& m) { EXPECT_TRUE(TextAt(m, 12, 34, "DEEP    ", 6, 15, false, 8, &why)) << why; });
  // 79 characters are taken, the 80th is not.
  rig.click(150, 410).wait(0.2).type(std::string(78, 'A') + "BC").wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 10, 450, std::string(43, 'A') + "B", 0, 15, false, 8, &why)) << why;
  });
  rig.enter().wait(0.2).check([&](pc::Machine& m) {
    // The message shows the end of the entry within its box.
    EXPECT_TRUE(TextAt(m, 110, 117, "No MOD files found in ..." + std::string(26, 'A') + "B\\", 14, 0, false, 8, &why))
        << why;
    EXPECT_EQ(quibrig::CountColour(m, 536, 101, 539, 149, 0), 4 * 49) << "nothing past the box";
  });
  rig.key('x', 0x2D).esc().wait(0.3);
  rig.run("X", 0.1);
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), dos + "\\\r\n" + kTail);
}

}  // namespace

namespace {

// Music.000 whose tune 1 ends two seconds in and whose other tunes play for
// minutes: tune 2 starts while the dialog, opened at 1 s, is still open.
void TuneOneEndsEarly(Rig& rig) {
  rig.write("QUIB/Music.000", testsupport::SilentMusicFile([](int tune) { return tune == 1 ? 4 : 800; }));
}

// A tune that starts while the dialog covers the tune box neither marks the
// entry line nor is hidden by the old number when the dialog goes: the box
// shows the tune playing.
TEST(DirectoryTune, ATuneStartedUnderTheDialogIsShownWhenItCloses) {
  struct Case {
    const char* name;
    const char* keys;  // typed, then the dialog closes
    bool accepted;
  } cases[] = {{"Esc", "C:\\X\x1b", false}, {"a new directory", "C:\\MODS\r", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    std::string why;
    rig.mods("OLD", {"OLDSONG.MOD"});
    rig.mods("MODS", {"NEWSONG.MOD"});
    rig.write("QUIB/QUIB.CFG", "C:\\OLD\\\r\n" + kTail);
    TuneOneEndsEarly(rig);
    rig.at(0.9).check([&](pc::Machine& m) {
      EXPECT_TRUE(TextAt(m, 175, 455, "1", 14, -1, false, 8, &why)) << "tune 1 playing: " << why;
    });
    rig.at(1.0).click(150, 410).wait(0.2);  // Change Directory
    std::string keys = c.keys;
    const char last = keys.back();
    keys.pop_back();
    rig.type(keys).wait(2.0).check([&](pc::Machine& m) {
      // Tune 2 has started by now; the entry line shows only what was typed.
      EXPECT_TRUE(TextAt(m, 10, 450, keys + std::string(24 - keys.size(), ' '), 0, 15, false, 8, &why)) << why;
    });
    if (last == '\x1b')
      rig.esc();
    else
      rig.enter();
    rig.wait(0.3).check([&](pc::Machine& m) {
      EXPECT_EQ(m.vga.pixel(300, 440), 0) << "the dialog is gone";
      EXPECT_TRUE(TextAt(m, 175, 455, "2", 14, -1, false, 8, &why)) << "the tune box shows tune 2: " << why;
      EXPECT_FALSE(TextAt(m, 175, 455, "1", 14, -1, false, 8)) << "not tune 1";
    });
    EXPECT_EQ(rig.run("X", 0.1), quibrig::Ended::SessionEnd);
    EXPECT_TRUE(rig.finished());
  }
}

}  // namespace

namespace {

// A folder typed by its long host names, in any letter case: found, and kept
// in its 8.3 form, so that QUIB.CFG holds a DOS path without blanks.
TEST_F(Directory, LongFolderNamesTypedAreStoredInTheirShortForm) {
  rig.mods("Amiga Classics/Chip Tunes", {"Lorn Vale.mod"});
  rig.type("c:\\amiga classics\\Chip Tunes").enter().wait(0.5).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 12, 34, "LORNVA~1", 6, 15, false, 8, &why)) << why;
    EXPECT_EQ(m.vga.pixel(300, 440), 0) << "the dialog is gone";
  });
  EXPECT_EQ(rig.run("X", 0.1), quibrig::Ended::SessionEnd);
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\AMIGAC~1\\CHIPTU~1\\\r\n" + kTail);
}

}  // namespace
