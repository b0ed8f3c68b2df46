// The main screen's event loop as a user drives it: paging, tagging on any
// page, clicks on nothing, keys that do nothing, and the play list that the
// tags make.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/main_screen.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Rig;
using quibrig::TextAt;
using testsupport::CellLeft;
using testsupport::CellTop;
using testsupport::CellX;
using testsupport::CellY;

constexpr char kConfig[] = "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

std::string Name(int i) {
  char buf[16];
  snprintf(buf, sizeof buf, "F%04d", i);
  return buf;
}

struct Events : ::testing::Test {
  Rig rig;
  void TearDown() override { EXPECT_TRUE(rig.finished()) << "the run ended before its timeline"; }
  void Files(int n) {
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) names.push_back(Name(i) + ".MOD");
    rig.mods("MODS", names);
    rig.write("QUIB/QUIB.CFG", kConfig);
    rig.at(1.0);
  }
  // The page shown holds files first+1 .. first+shown in its first cells and
  // empty cells after them; `tagged` are shown in the tagged look.
  void ExpectPage(pc::Machine& m, int first, int shown, const std::vector<int>& tagged = {}) {
    for (int cell = 1; cell <= 96; ++cell) {
      const int x = CellLeft(cell), y = CellTop(cell);
      if (cell <= shown) {
        const int k = first + cell;
        const bool isTagged = std::find(tagged.begin(), tagged.end(), k) != tagged.end();
        std::string why;
        EXPECT_TRUE(TextAt(m, x, y, Name(k), isTagged ? 11 : 6, 15, false, 8, &why)) << "cell " << cell << ": " << why;
      } else {
        EXPECT_EQ(quibrig::CountColour(m, x - 5, y - 3, x + 67, y + 20, 15), 73 * 24) << "cell " << cell << " empty";
      }
    }
  }
};

TEST_F(Events, HundredFilesPageForwardTwiceAndBack) {
  Files(100);
  rig.check([&](pc::Machine& m) { ExpectPage(m, 0, 96); });
  rig.click(12, 372).wait(0.3).check([&](pc::Machine& m) { ExpectPage(m, 0, 96); });  // previous: nothing before page 0
  rig.click(46, 372).wait(0.3).check([&](pc::Machine& m) { ExpectPage(m, 96, 4); });
  std::vector<uint8_t> page1;
  rig.check([&](pc::Machine& m) { page1 = quibrig::Pixels(m, 0, 25, 639, 357); });
  rig.click(46, 372).wait(0.3).check(
      [&](pc::Machine& m) { EXPECT_EQ(quibrig::Pixels(m, 0, 25, 639, 357), page1) << "no page after the last"; });
  // The left part of the previous-page arrow (x 5-20) pages back.
  rig.click(6, 365).wait(0.3).check([&](pc::Machine& m) { ExpectPage(m, 0, 96); });
  rig.run("X", 0.1);
}

TEST_F(Events, ExactlyNinetySixFilesHaveNoSecondPage) {
  Files(96);
  rig.click(46, 372).wait(0.3).check([&](pc::Machine& m) { ExpectPage(m, 0, 96); });
  rig.run("X", 0.1);
}

TEST_F(Events, TaggingWorksOnPageElevenAndBeyondAndThePlayListKeepsListOrder) {
  Files(1200);  // pages 0-12
  for (int i = 0; i < 11; ++i) rig.click(46, 372).wait(0.1);
  rig.wait(0.2).check([&](pc::Machine& m) { ExpectPage(m, 1056, 96); });
  // Tag, untag and tag again the first file of page 11, then a file on
  // page 12.
  rig.click(CellX(1), CellY(1)).wait(0.1).check([&](pc::Machine& m) { ExpectPage(m, 1056, 96, {1057}); });
  rig.click(CellX(1), CellY(1)).wait(0.1).check([&](pc::Machine& m) { ExpectPage(m, 1056, 96); });
  rig.click(CellX(1), CellY(1)).wait(0.1);
  rig.click(46, 372).wait(0.2).click(CellX(30), CellY(30)).wait(0.1);
  rig.check([&](pc::Machine& m) { ExpectPage(m, 1152, 48, {1182}); });
  // Back on page 11 the tag is still there; on page 0 a cell in the same
  // place is not tagged, and tagging it takes one click.
  rig.click(12, 372).wait(0.2).check([&](pc::Machine& m) { ExpectPage(m, 1056, 96, {1057}); });
  for (int i = 0; i < 11; ++i) rig.click(12, 372).wait(0.1);
  rig.wait(0.2).check([&](pc::Machine& m) { ExpectPage(m, 0, 96); });
  rig.click(CellX(1), CellY(1)).wait(0.1).check([&](pc::Machine& m) { ExpectPage(m, 0, 96, {1}); });
  rig.click(40, 410);  // Play Song
  EXPECT_EQ(rig.run("X", 5.0), quibrig::Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/QuibPlay.Lst"), "F0001\r\nF1057\r\nF1182\r\n");
}

// One fact, whether a file is tagged, decides both the look of its cell and
// whether it is played: a file untagged on the screen is not played.
TEST_F(Events, AFileUntaggedIsNotPlayed) {
  Files(5);
  rig.click(CellX(1), CellY(1)).click(CellX(2), CellY(2)).click(CellX(1), CellY(1)).wait(0.2);
  rig.check([&](pc::Machine& m) { ExpectPage(m, 0, 5, {2}); });
  rig.click(40, 410);  // Play Song
  EXPECT_EQ(rig.run("X", 5.0), quibrig::Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/QuibPlay.Lst"), "F0002\r\n");
}

// A new directory starts with nothing tagged: the cell tagged before the
// rescan shows untagged, and one click on it tags it.
TEST_F(Events, AfterChangeDirectoryOneClickTagsACellTaggedBefore) {
  Files(5);
  rig.click(CellX(1), CellY(1)).wait(0.2).check([&](pc::Machine& m) { ExpectPage(m, 0, 5, {1}); });
  rig.click(150, 410).wait(0.2).type("C:\\MODS").enter().wait(0.5);
  rig.check([&](pc::Machine& m) { ExpectPage(m, 0, 5); });
  rig.click(CellX(1), CellY(1)).wait(0.2).check([&](pc::Machine& m) { ExpectPage(m, 0, 5, {1}); });
  rig.click(40, 410);  // Play Song
  EXPECT_EQ(rig.run("X", 5.0), quibrig::Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/QuibPlay.Lst"), "F0001\r\n");
}

TEST_F(Events, ClicksOnNothingEmptyCellsRightClicksAndKeysChangeNothing) {
  Files(5);
  std::vector<uint8_t> before;
  rig.check([&](pc::Machine& m) { before = quibrig::Pixels(m, 0, 0, 639, 449); });
  rig.click(300, 440);                                      // nothing there
  rig.click(CellX(20), CellY(20));                          // an empty cell
  rig.click(CellX(1), CellY(1), 1);                         // a right click on a file
  rig.type("aZ ").key(0, 0x4D).key(0, 0x48).key(13, 0x1C);  // letters, arrows, Enter
  rig.wait(0.3).check([&](pc::Machine& m) {
    EXPECT_EQ(quibrig::Pixels(m, 0, 0, 639, 449), before);
    EXPECT_EQ(m.vga.mode(), pc::VideoMode::Graphics640x480) << "still on the main screen";
  });
  rig.esc();
  EXPECT_EQ(rig.run("X", 5.0), quibrig::Ended::Exit);
  EXPECT_EQ(rig.machine().vga.mode(), pc::VideoMode::Text80x25);
}

TEST_F(Events, TwoPressesBetweenTwoPollsDoNothing) {
  Files(5);
  rig.check([](pc::Machine& m) {
    // Two presses land before the program's next poll of the counters.
    m.mouse.moveTo(CellX(1), CellY(1));
    m.mouse.button(0, true);
    m.mouse.button(0, false);
    m.mouse.button(0, true);
    m.mouse.button(0, false);
  });
  rig.wait(0.3).check([&](pc::Machine& m) { ExpectPage(m, 0, 5); });
  rig.click(CellX(1), CellY(1)).wait(0.3).check([&](pc::Machine& m) { ExpectPage(m, 0, 5, {1}); });
  rig.run("X", 0.1);
}

TEST_F(Events, NewBackgroundTuneShowsTheTuneNowPlaying) {
  Files(5);
  rig.quietMusic();
  std::string why;
  rig.click(60, 462).wait(0.3).check(
      [&](pc::Machine& m) { EXPECT_TRUE(TextAt(m, 167, 455, " 2", 14, -1, false, 8, &why)) << why; });
  rig.click(60, 462).wait(0.3).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 167, 455, " 3", 14, -1, false, 8, &why)) << why;
    // The button is raised again.
    EXPECT_EQ(m.vga.pixel(80, 454), 7);
    EXPECT_EQ(m.vga.pixel(80, 471), 0);
  });
  rig.run("X", 0.1);
}

}  // namespace
