// The main screen as drawn: every element at its place and in its colours
// under the start-up palette, the file cells' looks, and the bevels of a
// pressed and a released button.
#include <gtest/gtest.h>

#include "support/module_files.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Probe;
using quibrig::Rig;
using quibrig::TextAt;

// The directory comes first, then the six values that the settings panel shows: 22000 as the
// frequency, 7 as the interrupt, 31000 as the DMA buffer, the card type and two switches. The
// panel texts expected below follow from these lines.
constexpr char kConfig[] = "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

// EXPECT lets the loop go on after a wrong pixel, so one run reports every probe that fails, each
// with its description and place.
void ExpectProbes(pc::Machine& m, const std::vector<Probe>& probes) {
  for (const Probe& p : probes)
    EXPECT_EQ(m.vga.pixel(p.x, p.y), p.colour) << p.what << " at (" << p.x << "," << p.y << ")";
}

// A started program on the main screen with five files in C:\MODS.
struct MainScreen : ::testing::Test {
  // The calls on the rig put steps on a timeline, and run() plays them. The lambdas given to
  // check() therefore run inside run(), and whatever they capture by reference must live until it
  // returns.
  Rig rig;
  void TearDown() override { EXPECT_TRUE(rig.finished()) << "the run ended before its timeline"; }
  void SetUp() override {
    // The mixed letter case is there for the sorting, and the last name, too long for 8.3, for the
    // DOS alias.
    rig.mods("MODS", {"ALPHA.MOD", "beta.mod", "Gamma.MOD", "DELTA.MOD", "A_VERY_LONG_NAME.MOD"});
    rig.write("QUIB/QUIB.CFG", kConfig);
    rig.quietMusic();  // a tune plays, so the tune box holds still
    // Steps that a test adds start at one second, when the main screen is expected to be up; each
    // wait() counts on from there.
    rig.at(1.0);
  }
};

TEST_F(MainScreen, FixedPartsAtTheirPlacesInTheStartupPalette) {
  // Set inside the check and tested after run(): if the step were never reached, none of its
  // expectations would run and the test would pass with nothing looked at.
  bool checked = false;
  rig.check([&](pc::Machine& m) {
    checked = true;
    // Palette values have six bits, 0 to 63. Colour 0 is a dark blue here and not black, so a
    // probe for 0 finds either the background or a dark line.
    EXPECT_EQ(m.vga.paletteEntry(0), (pc::Rgb6{0, 0, 33}));
    EXPECT_EQ(m.vga.paletteEntry(15), (pc::Rgb6{45, 50, 55}));
    EXPECT_EQ(m.vga.paletteEntry(11), (pc::Rgb6{60, 0, 0}));
    EXPECT_EQ(m.vga.paletteEntry(7), (pc::Rgb6{63, 63, 63}));
    EXPECT_EQ(m.vga.paletteEntry(9), (pc::Rgb6{21, 21, 63})) << "the other entries keep the VGA defaults";
    // Raised parts have 7 at the top and left and a darker colour at the bottom and right; sunken
    // ones, such as the panel's inner frame, are the other way round. Cells run down the columns,
    // twelve to each, so cell 13 tops column 2 and cell 96 ends column 8. Rows are 27 apart: row
    // 12 starts at 30 + 11 * 27 = 327. From column 2 on, columns are 79 apart: column 8 starts at
    // 83 + 6 * 79 = 557.
    ExpectProbes(m, {
                        // The grid's outer and inner bevels.
                        {300, 25, 7, "outer top"},
                        {1, 200, 7, "outer left"},
                        {639, 200, 0, "outer right"},
                        {300, 357, 0, "outer bottom"},
                        {300, 30, 7, "inner top"},
                        {6, 200, 7, "inner left"},
                        {634, 200, 0, "inner right"},
                        {300, 352, 0, "inner bottom"},
                        {300, 28, 15, "between the bevels"},
                        {3, 200, 15, "between the bevels, left"},
                        // Cell 13 (column 2, row 1) spans (83, 30)-(158, 54).
                        {83, 40, 7, "cell 13 left edge"},
                        {120, 30, 7, "cell 13 top edge"},
                        {120, 45, 15, "cell 13 face"},
                        {158, 45, 15, "cell 13 right column"},
                        {120, 54, 15, "cell 13 bottom row"},
                        {159, 45, 0, "gap after column 2"},
                        {161, 45, 0, "gap after column 2"},
                        {162, 45, 7, "column 3 left edge"},
                        {120, 55, 0, "gap below row 1"},
                        {120, 56, 0, "gap below row 1"},
                        {120, 57, 7, "row 2 top edge"},
                        {162, 55, 0, "horizontal gap over the vertical light line"},
                        {80, 56, 0, "gap crossing"},
                        {632, 340, 15, "cell 96 face"},
                        {633, 340, 0, "last dark column"},
                        {557, 327, 7, "cell 96 corner"},
                        {600, 351, 15, "cell 96 bottom row"},
                        // The name box.
                        {500, 0, 15, "name box fill"},
                        {638, 20, 15, "name box fill"},
                        {639, 10, 0, "right of the name box"},
                        {499, 10, 0, "left of the name box"},
                        {560, 3, 7, "name box bevel top"},
                        {503, 10, 7, "name box bevel left"},
                        {560, 17, 0, "name box bevel bottom"},
                        {635, 10, 0, "name box bevel right"},
                        // The settings panel.
                        {500, 360, 7, "panel outer top"},
                        {420, 420, 7, "panel outer left"},
                        {639, 479, 9, "panel fill at the corner"},
                        {639, 420, 9, "no line on the right screen edge"},
                        {500, 479, 9, "no line on the bottom screen edge"},
                        {500, 365, 0, "panel inner top"},
                        {425, 420, 0, "panel inner left"},
                        {635, 420, 7, "panel inner right"},
                        {500, 475, 7, "panel inner bottom"},
                        {422, 470, 9, "panel fill"},
                        {419, 420, 0, "left of the panel"},
                        // Buttons: outer bevel corners and the inner frame (= HitRects).
                        {1, 360, 7, "left arrow top-left"},
                        {24, 385, 8, "left arrow bottom-right"},
                        {25, 370, 0, "after the left arrow"},
                        {35, 360, 7, "right arrow top-left"},
                        {58, 385, 8, "right arrow bottom-right"},
                        {59, 370, 0, "after the right arrow"},
                        {5, 370, 7, "left arrow inner frame left"},
                        {20, 375, 1, "left arrow inner frame right"},
                        {1, 400, 7, "Play Song top-left"},
                        {88, 425, 8, "Play Song bottom-right"},
                        {84, 410, 1, "Play Song inner right"},
                        {95, 400, 7, "Change Directory top-left"},
                        {238, 425, 8, "Change Directory bottom-right"},
                        {234, 410, 1, "Change Directory inner right"},
                        {245, 400, 7, "Setup top-left"},
                        {300, 425, 8, "Setup bottom-right"},
                        {296, 410, 1, "Setup inner right"},
                        {308, 400, 7, "Help top-left"},
                        {355, 425, 8, "Help bottom-right"},
                        {351, 410, 1, "Help inner right"},
                        {365, 400, 7, "Quit top-left"},
                        {412, 425, 8, "Quit bottom-right"},
                        {408, 410, 1, "Quit inner right"},
                        {380, 421, 1, "Quit inner bottom"},
                        {380, 404, 7, "Quit inner top"},
                        {1, 450, 7, "New background tune top-left"},
                        {168, 475, 8, "New background tune bottom-right"},
                        {164, 460, 1, "New background tune inner right"},
                        // The tune-number box beside it (drawn by the tune library).
                        {169, 460, 7, "tune box left"},
                        {182, 450, 7, "tune box top"},
                        {173, 460, 0, "tune box inner left"},
                        {191, 460, 7, "tune box inner right"},
                        // The title button and field.
                        {1, 1, 7, "Title button top-left"},
                        {61, 10, 8, "Title button right"},
                        {62, 10, 7, "title field outer left"},
                        {241, 10, 0, "title field outer right"},
                        {64, 10, 0, "title field inner left"},
                        {238, 10, 7, "title field inner right"},
                        // Background elsewhere.
                        {300, 440, 0, "below the buttons"},
                        {200, 390, 0, "between grid and buttons"},
                        {300, 10, 0, "top row"},
                        {415, 470, 0, "left of the panel"},
                    });
    std::string why;
    // The first letter has its own colour, so it is checked apart from the rest of the word. The
    // same goes for "P" and "lay Song" below, where the rest starts 8 pixels on, at 18.
    EXPECT_TRUE(TextAt(m, 509, 7, "Q", 4, -1, true, 7, &why)) << why;
    EXPECT_TRUE(TextAt(m, 517, 7, "uib-Ma-Dunk v1.3", 0, -1, true, 7, &why)) << why;
    EXPECT_TRUE(TextAt(m, 475, 370, "Current Settings", 14, 9, true, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 430, 390, "Frequency: 22000", 7, 9, true, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 430, 405, "Interrupt: 7", 7, 9, true, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 430, 420, "DMA Buffer: 31000", 7, 9, true, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 430, 435, "SB Type: SB PRO", 7, 9, true, 8, &why)) << why;
    // This line is set 7 pixels to the character, not 8. Its 28 characters end near 430 + 196 =
    // 626, inside the panel's right line at 635; at 8 they would run to 654, off the screen.
    EXPECT_TRUE(TextAt(m, 430, 450, "SB Pro output filter is: Off", 7, 9, true, 7, &why)) << why;
    EXPECT_TRUE(TextAt(m, 430, 465, "Spectrum Analyzer is: Off", 7, 9, true, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 10, 406, "P", 4, -1, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 18, 406, "lay Song", 0, -1, false, 8, &why)) << why;
    // Codes 1B and 1A are the left and right arrows of the PC character set.
    EXPECT_TRUE(TextAt(m, 10, 366, "\x1b", 4, -1, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 44, 366, "\x1a", 4, -1, false, 8, &why)) << why;
    // The number is two places wide, padded with a blank, so its digit stands at 175.
    EXPECT_TRUE(TextAt(m, 167, 455, " 1", 14, -1, false, 8, &why)) << why;
  });
  rig.run("X", 0.1);
  EXPECT_TRUE(checked);
}

TEST_F(MainScreen, NamesSortedWithoutRegardToCaseCutToEightAndTaggedLook) {
  rig.check([&](pc::Machine& m) {
    std::string why;
    // Sorted without regard to case ("_" sorts after the letters): ALPHA,
    // A_VERY~1 (the long name's DOS alias, cut to eight), BETA, DELTA, GAMMA,
    // down the first column at y = 34 + 27 (row - 1), brown on the face.
    const char* names[] = {"ALPHA   ", "A_VERY~1", "BETA    ", "DELTA   ", "GAMMA   "};
    // Each name is padded to eight, so the blanks after a short one are checked as well and no
    // remains of a longer name can hide there.
    for (int r = 0; r < 5; ++r) EXPECT_TRUE(TextAt(m, 12, 34 + 27 * r, names[r], 6, 15, false, 8, &why)) << why;
    // Cell 6 starts at 30 + 5 * 27 = 165. The area leaves out its light top and left lines and is
    // 73 by 24 pixels, all in the face colour: with no sixth file the cell is drawn but holds no
    // name.
    EXPECT_EQ(quibrig::CountColour(m, 7, 166, 79, 189, 15), 73 * 24) << "cell 6 is empty";
  });
  rig.wait(0.1).click(40, 60);  // tag A_VERY~1 (cell 2: (6, 57)-(79, 81))
  // One click both tags the cell and loads the title. The title shown is 20 characters, the length
  // of a MOD's title field, so the last E of the long name is cut off.
  rig.wait(0.3).check([&](pc::Machine& m) {
    std::string why;
    EXPECT_TRUE(TextAt(m, 12, 61, "A_VERY~1", 11, -1, false, 8, &why)) << why;
    // The tagged cell looks sunken: two dark lines at the top and left, light ones at the bottom
    // and right. The probes at the line ends fix the order of drawing, as (7, 81) is light only if
    // the bottom line is drawn after the left ones.
    ExpectProbes(m, {{7, 58, 0, "border top 1"},
                     {77, 58, 0, "border top 1 end"},
                     {78, 58, 15, "past border top 1"},
                     {8, 59, 0, "border top 2"},
                     {77, 59, 0, "border top 2 end"},
                     {7, 80, 0, "border left 1"},
                     {8, 80, 0, "border left 2"},
                     {7, 81, 7, "light bottom over the left lines"},
                     {9, 70, 15, "face"},
                     {40, 81, 7, "light bottom"},
                     {79, 70, 7, "light right"},
                     {79, 57, 7, "light right top"}});
    // The title field shows the file's title.
    EXPECT_TRUE(TextAt(m, 69, 3, "Song A_VERY_LONG_NAM", 9, -1, false, 8, &why)) << why;
  });
  rig.click(40, 60);  // untag it: the border in the face colour, the name brown
  rig.wait(0.3).check([&](pc::Machine& m) {
    std::string why;
    EXPECT_TRUE(TextAt(m, 12, 61, "A_VERY~1", 6, 15, false, 8, &why)) << why;
    // No dark pixel may be left of the tagged border. The name does not disturb the count, being
    // in colour 6.
    EXPECT_EQ(quibrig::CountColour(m, 7, 58, 79, 81, 0), 0);
    // This area stops one short of column 79 and row 81, where the tagged look has its light
    // lines, so it makes no claim about those two.
    EXPECT_EQ(quibrig::CountColour(m, 7, 58, 78, 80, 7), 0);
  });
  rig.run("X", 0.1);
}

// Long names of one beginning get DOS aliases told apart only by their
// numeric tails (AMIGAC~1.XM, AMIGAC~2.XM); a cell that cuts the base to
// make room for the extension keeps that tail, or the cells would look
// alike ("AMIGA.XM" twice).
TEST(MainScreenCells, CutBasesKeepTheAliasTailThatTellsThemApart) {
  // A rig of its own, since the fixture would add its five files to the page. The checks that the
  // fixture makes in TearDown are therefore made at the end of this test.
  Rig rig;
  rig.write("MODS/Amiga Classic One.xm", testsupport::XmFile("One", {"Lead"}));
  rig.write("MODS/Amiga Classic Two.xm", testsupport::XmFile("Two", {"Lead"}));
  rig.write("MODS/LONGNAME.XM", testsupport::XmFile("Three", {"Lead"}));
  rig.write("QUIB/QUIB.CFG", kConfig);
  rig.quietMusic();
  bool checked = false;
  rig.at(1.0).check([&](pc::Machine& m) {
    checked = true;
    std::string why;
    // A cell holds eight characters and .XM takes three, which leaves five for the base. AMIGAC~1
    // keeps its tail ~1 and gives up letters, which makes AMI~1; LONGNAME has no tail and is
    // simply cut to LONGN.
    const char* names[] = {"AMI~1.XM", "AMI~2.XM", "LONGN.XM"};
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(TextAt(m, 12, 34 + 27 * r, names[r], 6, 15, false, 8, &why)) << why;
  });
  rig.run("X", 0.1);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(rig.finished());
}

TEST_F(MainScreen, SetupButtonSunkenWhileTheDialogRunsAndRaisedAfter) {
  rig.click(270, 410);
  rig.wait(0.5).check([&](pc::Machine& m) {
    // Pressed, the inner frame swaps its colours: dark at the top and left, light at the bottom
    // and right.
    ExpectProbes(m, {{270, 404, 0, "pressed top"},
                     {249, 412, 0, "pressed left"},
                     {270, 421, 7, "pressed bottom"},
                     {296, 412, 7, "pressed right"}});
  });
  // Enter six times passes through the dialog without typing a value, and the key after it lets
  // the main screen return, where the button must be up again.
  for (int i = 0; i < 6; ++i) rig.enter();
  rig.key('x', 0x2D).wait(0.5).check([&](pc::Machine& m) {
    // A released button has 0 at the bottom and right, where one never pressed has 1, so these
    // values differ from those of the first test.
    ExpectProbes(m, {{270, 404, 7, "released top"},
                     {249, 412, 7, "released left"},
                     {270, 421, 0, "released bottom"},
                     {296, 412, 0, "released right"}});
  });
  rig.run("X", 0.1);
}

TEST_F(MainScreen, QuitButtonShownPressedWhileQuitting) {
  bool seen = false;
  // Half a second after the click the main screen must still be there, with the button held down.
  rig.click(380, 410).wait(0.5).check([&](pc::Machine& m) {
    seen = true;
    ExpectProbes(m, {{380, 404, 0, "pressed top"},
                     {369, 412, 0, "pressed left"},
                     {380, 421, 7, "pressed bottom"},
                     {408, 412, 7, "pressed right"}});
  });
  // Exit means that the program ended by itself; a run that leaves it on the main screen ends as
  // SessionEnd.
  EXPECT_EQ(rig.run("X", 5.0), quibrig::Ended::Exit);
  EXPECT_TRUE(seen);
}

TEST_F(MainScreen, RescanAfterTheDirectoryDialogGivesTheSamePicture) {
  std::vector<uint8_t> first;
  // Taken before the click below, as steps run in the order they are added. The picture is kept
  // outside the lambda for the later check to compare with.
  rig.check([&](pc::Machine& m) { first = quibrig::Pixels(m, 0, 0, 639, 479); });
  // Accepting the same directory again rescans and redraws the page; only
  // the button's inner frame shows that it was pressed and released (dark
  // blue at the bottom and right where a fresh button has blue).
  rig.click(150, 410).wait(0.2).type("C:\\MODS").enter().wait(0.5).check([&](pc::Machine& m) {
    std::vector<uint8_t> now = quibrig::Pixels(m, 0, 0, 639, 479);
    int differ = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // Pixels gives whole rows of 640, so (99, 421) is at 421 * 640 + 99 = 269539.
        const size_t i = static_cast<size_t>(y * 640 + x);
        if (now[i] == first[i]) continue;
        // Skipped before the count, so a new tune number does not add to differ.
        if (x >= 169 && x <= 195 && y >= 450 && y <= 474) continue;  // the tune number moves on
        // The bottom line and the right line of the inner frame of Change Directory, the one
        // button pressed here.
        const bool frame = (y == 421 && x >= 99 && x <= 234) || (x == 234 && y >= 404 && y <= 421);
        EXPECT_TRUE(frame) << "(" << x << "," << y << ") was " << int(first[i]) << ", is " << int(now[i]);
        if (frame) {
          EXPECT_EQ(now[i], 0);
        }
        // Keeps a wholly different picture from reporting 307200 pixels. The frame has fewer than
        // 200, so a failure has already been recorded by the time this returns.
        if (++differ > 200) return;
      }
    // The bottom line has 136 pixels, x from 99 to 234. The right line has 18, y from 404 to 421,
    // but shares its lowest with the bottom line, so it adds 17. An exact count also fails if part
    // of the frame was not redrawn.
    EXPECT_EQ(differ, 136 + 17);
  });
  rig.run("X", 0.1);
}

}  // namespace
