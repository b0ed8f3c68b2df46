// The Setup dialog driven by the keyboard as a user would: what the fields
// make of what is typed, the file written, the options the player gets (seen
// in the batch file of a play run) and the panel redrawn.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/quib_rig.h"

namespace {

using quibrig::Rig;
using quibrig::TextAt;

const std::string kDefaults = "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

// Types `keys` into the dialog: "\r" is Enter, "\b" Backspace, "\x01" an
// extended key (the up arrow), anything else its own key.
void Keys(Rig& rig, const std::string& keys) {
  for (char c : keys) {
    if (c == '\r')
      rig.enter();
    else if (c == '\b')
      rig.key(8, 0x0E);
    else if (c == '\x01')
      rig.key(0, 0x48);
    else
      rig.type(std::string(1, c));
  }
}

// The program on its main screen with `config`; Setup is clicked at 1 s.
void Start(Rig& rig, const std::string& config) {
  rig.mods("MODS", {"SONG.MOD"});
  rig.write("QUIB/QUIB.CFG", config);
  rig.quietMusic();
  rig.at(1.0).click(270, 410).wait(0.2);
}

// Closes the dialog with a key, then plays SONG to see the options: the
// player's command line of the batch file.
std::string PlayerLine(Rig& rig) {
  rig.key('x', 0x2D).wait(0.3).click(30, 45).click(40, 410);
  EXPECT_EQ(rig.run("X", 5.0), quibrig::Ended::Exit);
  EXPECT_TRUE(rig.finished());
  std::string batch = rig.read("QUIB/0.bat");
  size_t a = batch.find("\r\n") + 2;
  return batch.substr(a, batch.find("\r\n", a) - a);
}

TEST(Setup, WhatTheFieldsMakeOfTheEntries) {
  struct Case {
    const char* what;
    std::string config, keys, saved, options;
  } cases[] = {
      {"Enter everywhere", kDefaults, "\r\r\r\r\r\r", kDefaults, "/H:22000 /I:7 /B:31000 /PRO"},
      {"Enter everywhere with SB: five fields, the filter N/A",
       "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB\r\nOn\r\nOff\r\n", "\r\r\r\r\r",
       "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB\r\nN/A\r\nOff\r\n", "/H:22000 /I:7 /B:31000 /SB"},
      {"SB type 0 skips the filter field", kDefaults, "\r\r\r0\r\r",
       "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB\r\nN/A\r\nOff\r\n", "/H:22000 /I:7 /B:31000 /SB"},
      {"1 1 5", kDefaults, "\r\r\r1\r1\r5\r", "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOn\r\nOn\r\n",
       "/H:22000 /I:7 /B:31000 /PRO /FLT /S"},
      {"x gives SB, -1 gives On", kDefaults, "\r\r\rx\r-1\r",
       "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB\r\nN/A\r\nOn\r\n", "/H:22000 /I:7 /B:31000 /SB /S"},
      {"blanks around 22000", kDefaults, " 22000 \r\r\r\r\r\r", kDefaults, "/H:22000 /I:7 /B:31000 /PRO"},
      {"text as typed, commas too", kDefaults, "44100\r10\r8,192\r\r\r\r",
       "C:\\MODS\\\r\n44100\r\n10\r\n\"8,192\"\r\nSB PRO\r\nOff\r\nOff\r\n", "/H:44100 /I:10 /B:8,192 /PRO"},
      {"Backspace", kDefaults, "\b9\r123\b\r\r\r\r\r", "C:\\MODS\\\r\n9\r\n12\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n",
       "/H:9 /I:12 /B:31000 /PRO"},
      {"extended keys ignored", kDefaults, "\x01\r5\x01\r\r\r\r\r",
       "C:\\MODS\\\r\n22000\r\n5\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n", "/H:22000 /I:5 /B:31000 /PRO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    Start(rig, c.config);
    Keys(rig, c.keys);
    EXPECT_EQ(PlayerLine(rig), "Wowii C:\\MODS\\SONG.MOD " + c.options + " >nul");
    EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), c.saved);
  }
}

TEST(Setup, TheDialogItsLinesAndThePanelAfterIt) {
  Rig rig;
  std::string why;
  Start(rig, kDefaults);
  rig.check([&](pc::Machine& m) {
    EXPECT_EQ(m.vga.pixel(100, 100), 7);
    EXPECT_EQ(m.vga.pixel(540, 350), 7);
    EXPECT_EQ(m.vga.pixel(105, 200), 15);
    EXPECT_EQ(m.vga.pixel(102, 200), 0);
    EXPECT_TRUE(TextAt(m, 250, 110, "Change Settings", 6, 0, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 175, 310, "Hit enter to leave field unchanged", 6, 0, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 110, 160, "Interrupt (IRQ): 7", 7, 0, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 110, 180, "DMA Buffer: 31000", 7, 0, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 110, 200, "Sound Blaster type:SB PRO", 7, 0, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 110, 220, "Sound Blaster PRO output filter is: Off", 7, 0, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 110, 240, "Spectrum Analyzer is: Off", 7, 0, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 250, 140, "_", 10, 0, false, 8, &why)) << "the cursor: " << why;
  });
  // A value typed with blanks is shown once with them.
  Keys(rig, " 123");
  rig.key(8, 0x0E).wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 250, 140, " 12", 10, -1, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 274, 140, "_", 10, 0, false, 8, &why)) << "the cursor moved back a cell: " << why;
  });
  rig.enter().wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 110, 140, "Frequency:  12", 7, 0, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 275, 160, "_", 10, 0, false, 8, &why)) << "on to the next field: " << why;
  });
  Keys(rig, "\r\r\r\r\r");
  rig.wait(0.1).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 220, 325, "Hit any key to continue", 7, 0, false, 8, &why)) << why;
  });
  std::vector<uint8_t> settled;
  rig.key('x', 0x2D).wait(0.3).check([&](pc::Machine& m) {
    EXPECT_EQ(m.vga.pixel(300, 200), 15) << "the grid is back under the dialog";
    EXPECT_TRUE(TextAt(m, 430, 390, "Frequency: 12", 7, 9, true, 8, &why)) << "the panel redrawn: " << why;
    EXPECT_TRUE(TextAt(m, 430, 450, "SB Pro output filter is: Off", 7, 9, true, 7, &why)) << why;
  });
  rig.run("X", 0.1);
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\MODS\\\r\n12\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n");
  EXPECT_TRUE(rig.finished());
}

TEST(Setup, ALongEntryStopsAtTheDialogsRightBorder) {
  Rig rig;
  Start(rig, kDefaults);
  std::vector<uint8_t> rightOfBorder;
  rig.check([&](pc::Machine& m) { rightOfBorder = quibrig::Pixels(m, 535, 100, 639, 350); });
  Keys(rig, std::string(60, '9'));
  rig.wait(0.1).check([&](pc::Machine& m) {
    EXPECT_EQ(quibrig::Pixels(m, 535, 100, 639, 350), rightOfBorder) << "nothing drawn past x = 534";
  });
  Keys(rig, "\r\r\r\r\r\r");
  rig.key('x', 0x2D).wait(0.3).check([&](pc::Machine& m) {
    // The panel shows what fits inside it, and nothing wraps round to the
    // left of the screen.
    EXPECT_EQ(quibrig::CountColour(m, 636, 366, 639, 474, 9), 4 * 109);
    EXPECT_EQ(quibrig::CountColour(m, 0, 386, 419, 399, 0), 420 * 14);
  });
  rig.run("X", 0.1);
  // From x = 250 to the limit at 526: 34 characters.
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"),
            "C:\\MODS\\\r\n" + std::string(34, '9') + "\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n");
}

TEST(Setup, AConfigurationFileThatCannotBeWrittenKeepsItsContentsAndTheProgramGoesOn) {
  Rig rig;
  std::string why;
  // The program's own folder is on a write-protected drive.
  rig.write("RO/QUIB/QUIB.CFG", "D:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n");
  rig.mods("RO/MODS", {"SONG.MOD"});
  rig.mods("RO/OTHER", {"OTHER.MOD"});
  rig.quietMusic();
  std::filesystem::copy_file(rig.host("QUIB/Music.000"), rig.host("RO/QUIB") + "/Music.000");
  rig.machine().dos.mount('D', rig.host("RO"), true);
  rig.machine().dos.programPath = "D:\\QUIB\\QUIB.EXE";
  const std::string before = rig.read("RO/QUIB/QUIB.CFG");
  rig.at(1.0).click(270, 410).wait(0.2);
  Keys(rig, "11025\r\r\r\r\r\r");
  // The user is told, for two seconds, before the dialog waits for its key.
  auto note = [&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 7, 435, "Settings could not be saved", 11, 15, false, 8, &why)) << why;
  };
  rig.wait(0.5).check(note).wait(1.7);
  rig.key('x', 0x2D).wait(0.3).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 430, 390, "Frequency: 11025", 7, 9, true, 8, &why)) << "used for this run: " << why;
  });
  rig.click(150, 410).wait(0.2).type("D:\\OTHER").enter().wait(0.5).check(note).wait(2.0).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 12, 34, "OTHER   ", 6, 15, false, 8, &why)) << why;
  });
  rig.esc();
  EXPECT_EQ(rig.run("X", 5.0), quibrig::Ended::Exit);
  EXPECT_TRUE(rig.finished());
  EXPECT_EQ(rig.read("RO/QUIB/QUIB.CFG"), before);
}

}  // namespace

namespace {

// A value typed with blanks shows with them once; when the lines are drawn
// again, trimmed, the longer old text is cleared first: the line reads the
// value and nothing after it ("Frequency: 220000" was the old text showing
// through).
TEST(Setup, ATrimmedValueIsRedrawnOnAClearedLine) {
  struct Case {
    const char* keys;   // typed into fields 1-3, Enter after each
    int y;              // the line of the field typed with blanks
    const char* shown;  // once, as typed
    const char* after;  // on every later redraw
  } cases[] = {
      {" 22000\r\r\r", 140, "Frequency:  22000", "Frequency: 22000 "},
      {"\r   5\r\r", 160, "Interrupt (IRQ):    5", "Interrupt (IRQ): 5   "},
      {"\r\r  31000\r", 180, "DMA Buffer:   31000", "DMA Buffer: 31000  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig;
    std::string why;
    Start(rig, kDefaults);
    // Up to the Enter of the field with blanks: shown as typed.
    const std::string keys = c.keys;
    const size_t blanks = keys.find(' ');
    const size_t enter = keys.find('\r', blanks);
    Keys(rig, keys.substr(0, enter + 1));
    rig.wait(0.1).check(
        [&](pc::Machine& m) { EXPECT_TRUE(TextAt(m, 110, c.y, c.shown, 7, 0, false, 8, &why)) << why; });
    // The next field's Enter redraws the lines, the value trimmed.
    Keys(rig, keys.substr(enter + 1) + "\r\r\r");  // fields 4-6
    rig.wait(0.1).check([&](pc::Machine& m) {
      EXPECT_TRUE(TextAt(m, 110, c.y, c.after, 7, 0, false, 8, &why)) << why;
      EXPECT_TRUE(TextAt(m, 220, 325, "Hit any key to continue", 7, 0, false, 8, &why)) << why;
    });
    rig.key('x', 0x2D).wait(0.3);
    rig.run("X", 0.1);
    EXPECT_TRUE(rig.finished());
  }
}

}  // namespace
