// Display primitives: what each drawing changes on the screen, and no more.
#include "toolkit/display.h"

#include <gtest/gtest.h>

#include "support/program_rig.h"

namespace {

using namespace quib;
using testsupport::ProgramRig;

// Counts the pixels that differ from `before` and checks that each lies in
// the expected set.
template <typename Inside>
void ExpectChangedExactly(const ProgramRig& r, const std::vector<uint8_t>& before, uint8_t colour, Inside inside) {
  // A pixel outside the set must keep its old value, so stray drawing fails as surely as missing
  // drawing. The drawn colour has to differ from what was there before, or an undrawn pixel would
  // pass too.
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t want = inside(x, y) ? colour : before[y * 640 + x];
      // The comparison runs first, so wrong counts each bad pixel while only the first four are
      // reported by position; a totally wrong screen does not flood the log.
      if (r.px(x, y) != want && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Display, GraphicsModeStartsBlackWithTheDefaultPalette) {
  ProgramRig r;
  // The screen and one palette entry are dirtied first, so that the black and the default colours
  // can only come from SetGraphicsMode.
  FillBox(r.s, 0, 0, 639, 479, 5);
  SetPaletteEntry(r.s, 3, PaletteValue(1, 2, 3));
  SetGraphicsMode(r.s);
  EXPECT_EQ(r.m.vga.mode(), pc::VideoMode::Graphics640x480);
  EXPECT_EQ(r.m.vga.palette(), pc::DefaultPalette());
  // Nine sample points: the corners, the middles of the edges and the centre.
  for (int y : {0, 240, 479})
    for (int x : {0, 320, 639}) EXPECT_EQ(r.px(x, y), 0);
}

TEST(Display, TextModeIsClearedLightGreyWithTheCursorHome) {
  ProgramRig r;
  r.m.print("hello\r\nworld");
  SetTextMode(r.s);
  EXPECT_EQ(r.m.vga.mode(), pc::VideoMode::Text80x25);
  EXPECT_EQ(r.m.vga.cursorCol(), 0);
  EXPECT_EQ(r.m.vga.cursorRow(), 0);
  // Rows 0 and 1 held the printed words; row 24 is the last of the screen.
  for (int row : {0, 1, 24}) EXPECT_EQ(r.m.vga.rowText(row), "");
  EXPECT_EQ(r.m.vga.cell(5, 5).attr, 0x07);
}

TEST(Display, FillBoxClipsAtTheScreenEdges) {
  struct Case {
    int x1, y1, x2, y2;
    int ex1, ey1, ex2, ey2;  // what must change
  } cases[] = {
      {420, 360, 640, 480, 420, 360, 639, 479},  // the settings panel
      {640, 480, 420, 360, 420, 360, 639, 479},  // corners in the other order
      {10, 20, 10, 20, 10, 20, 10, 20},          // one pixel
      {-5, -5, 3, 2, 0, 0, 3, 2},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh rig, so a box left by an earlier case cannot stand in for one that
    // was not drawn.
    ProgramRig r;
    auto before = r.snapshot();
    FillBox(r.s, c.x1, c.y1, c.x2, c.y2, 9);
    ExpectChangedExactly(r, before, 9,
                         [&](int x, int y) { return x >= c.ex1 && x <= c.ex2 && y >= c.ey1 && y <= c.ey2; });
  }
}

TEST(Display, LinesOffTheScreenChangeNothing) {
  ProgramRig r;
  // The lines below use colour 0, which would be invisible on black; on colour 3 any stray pixel
  // shows.
  FillBox(r.s, 0, 0, 639, 479, 3);
  auto before = r.snapshot();
  // Column 640 is one past the last. Without clipping, its address would be that of column 0 in
  // the next row, so the line would appear at the left edge.
  DrawLine(r.s, 640, 360, 640, 480, 0);
  DrawLine(r.s, -1, 0, -1, 479, 0);
  DrawLine(r.s, 0, 480, 639, 480, 0);
  EXPECT_EQ(r.snapshot(), before);
}

TEST(Display, LinesIncludeBothEnds) {
  struct Case {
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;
  } cases[] = {
      {5, 5, 5, 5, {{5, 5}}},
      {3, 7, 6, 7, {{3, 7}, {4, 7}, {5, 7}, {6, 7}}},
      {6, 9, 6, 7, {{6, 7}, {6, 8}, {6, 9}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
  };
  for (const Case& c : cases) {
    ProgramRig r;
    auto before = r.snapshot();
    DrawLine(r.s, c.x1, c.y1, c.x2, c.y2, 12);
    // The pixel lists hold for either direction: the line from (6, 9) up to (6, 7) must paint the
    // same three pixels as one drawn downwards.
    ExpectChangedExactly(r, before, 12, [&](int x, int y) {
      for (auto [px, py] : c.pixels)
        if (px == x && py == y) return true;
      return false;
    });
  }
}

TEST(Display, DrawBoxPaintsOnlyTheFourEdges) {
  ProgramRig r;
  // The filled area reaches beyond the box on all sides, so paint inside the frame or just outside
  // it would show against colour 2.
  FillBox(r.s, 90, 90, 560, 360, 2);
  auto before = r.snapshot();
  DrawBox(r.s, 100, 100, 540, 350, 7);
  ExpectChangedExactly(r, before, 7, [](int x, int y) {
    const bool row = (y == 100 || y == 350) && x >= 100 && x <= 540;
    const bool col = (x == 100 || x == 540) && y >= 100 && y <= 350;
    return row || col;
  });
}

TEST(Display, SaveAndRestoreGiveTheScreenBackExactly) {
  ProgramRig r;
  // A background with every colour index, changing from pixel to pixel.
  for (int y = 90; y < 360; ++y)
    for (int x = 90; x < 560; ++x) r.m.vga.putPixel(x, y, uint8_t((x * 7 + y * 3) & 15));
  // One step in x adds 7 to the colour modulo 16, so any 16 neighbours in a row hold all 16
  // colours. A lost colour plane or a shift by one pixel therefore cannot go unnoticed.
  auto before = r.snapshot();
  BlockImage image = SaveBlock(r.s, 100, 100, 540, 350);
  // Both corners belong to the block: 540 - 100 + 1 = 441 and 350 - 100 + 1 = 251.
  EXPECT_EQ(image.width, 441);
  EXPECT_EQ(image.height, 251);
  FillBox(r.s, 100, 100, 540, 350, 0);
  DrawBox(r.s, 100, 100, 540, 350, 7);
  int x = 110, y = 110;
  DrawTextFont(r.s, r.s.fontRefs.gfxSeg, r.s.fontRefs.gfxOff, "overdrawn", x, y, 8, 0, 14);
  RestoreBlock(r.s, 100, 100, image);
  EXPECT_EQ(r.snapshot(), before);
}

TEST(Display, BlocksReachingOffTheScreenAreSafe) {
  ProgramRig r;
  FillBox(r.s, 600, 440, 639, 479, 6);
  BlockImage image = SaveBlock(r.s, 620, 460, 700, 520);
  // The image keeps the size that was asked for, 700 - 620 + 1 = 81 by 520 - 460 + 1 = 61,
  // although only 20 by 20 pixels of it lie on the screen. Index 30 is thus still in the first
  // row.
  EXPECT_EQ(image.width, 81);
  EXPECT_EQ(image.height, 61);
  EXPECT_EQ(image.pixels[0], 6);
  EXPECT_EQ(image.pixels[30], 0);  // x 650: off the screen reads as 0
  auto before = r.snapshot();
  // The visible part goes back over identical pixels, so any change would come from the off-screen
  // part wrapping round.
  RestoreBlock(r.s, 620, 460, image);
  EXPECT_EQ(r.snapshot(), before);
  RestoreBlock(r.s, -10, -10, BlockImage{});  // an empty image does nothing
  EXPECT_EQ(r.snapshot(), before);
}

TEST(Display, PaletteEntriesRecolourWithoutRedrawing) {
  ProgramRig r;
  EXPECT_EQ(PaletteValue(60, 0, 0), 60);
  EXPECT_EQ(PaletteValue(45, 50, 55), 45 + 256 * 50 + 65536 * 55);
  FillBox(r.s, 10, 10, 20, 20, 11);
  // Taken after the box is drawn, so the rise checked below cannot come from the fill.
  const uint64_t changes = r.m.vga.changeCount();
  SetPaletteEntry(r.s, 11, PaletteValue(60, 0, 0));
  SetPaletteEntry(r.s, 15, PaletteValue(45, 50, 55));
  EXPECT_EQ(r.m.vga.paletteEntry(11), (pc::Rgb6{60, 0, 0}));
  EXPECT_EQ(r.m.vga.paletteEntry(15), (pc::Rgb6{45, 50, 55}));
  EXPECT_EQ(r.px(15, 15), 11);  // the pixels themselves are untouched
  std::vector<uint32_t> rgb;
  int w = 0, h = 0;
  r.m.vga.render(rgb, w, h);
  const uint32_t shown = rgb[15 * 640 + 15];
  // A 6-bit level of 60 out of 63 becomes about 240 out of 255, above the 0xE0 limit whichever way
  // it is scaled.
  EXPECT_GT((shown >> 16) & 0xFF, 0xE0u);  // red
  EXPECT_EQ(shown & 0xFFFF, 0u);
  EXPECT_GT(r.m.vga.changeCount(), changes);

  // Entry 0 is made blue and entry 15 was changed above, so both need ResetPalette to get back to
  // black and white.
  SetPaletteEntry(r.s, 0, PaletteValue(0, 0, 33));
  ResetPalette(r.s);
  EXPECT_EQ(r.m.vga.paletteEntry(0), (pc::Rgb6{0, 0, 0}));
  EXPECT_EQ(r.m.vga.paletteEntry(15), (pc::Rgb6{63, 63, 63}));
}

TEST(Display, ClearScreenBlanksEveryPixel) {
  ProgramRig r;
  FillBox(r.s, 0, 0, 639, 479, 13);
  ClearScreen(r.s);
  EXPECT_EQ(r.snapshot(), std::vector<uint8_t>(640 * 480, 0));
}

}  // namespace
