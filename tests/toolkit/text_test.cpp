// The graphics text renderer, checked pixel by pixel against the fonts.
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/program_rig.h"
#include "toolkit/display.h"

namespace {

using namespace quib;
using testsupport::GlyphBit;
using testsupport::ProgramRig;

// Adds the two ROM fonts as the reference for expected pixels, and shared checks for painted cells
// and for the VGA registers.
struct TextRig : ProgramRig {
  const uint8_t* f8() const { return m.vga.font8x8(); }
  const uint8_t* f16() const { return m.vga.font8x16(); }
  void text16(std::string_view t, int& x, int& y, int stepX, int stepY, int colour) {
    DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, t, x, y, stepX, stepY, colour);
  }
  // Every pixel of the cell at (x, y) is the colour where the glyph is set
  // and the background elsewhere.
  void expectGlyph(const uint8_t* font, int height, uint8_t c, int x, int y, uint8_t colour, uint8_t bg) {
    int wrong = 0;
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < 8; ++col) {
        const uint8_t want = GlyphBit(font, height, c, col, row) ? colour : bg;
        if (px(x + col, y + row) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "glyph " << int(c) << " at " << x << "," << y;
  }
  // The state that plain writes to video memory rely on: all four planes enabled, Set/Reset off,
  // and every bit of a byte writable. The graphics controller's index must also be left at 8, the
  // bit mask.
  void expectRegistersRestored() {
    EXPECT_EQ(m.vga.seqReg(2), 0x0F);
    EXPECT_EQ(m.vga.gcReg(1), 0x00);
    EXPECT_EQ(m.vga.gcReg(8), 0xFF);
    EXPECT_EQ(m.in8(0x3CE), 8);
  }
};

TEST(TextRenderer, GetRomFontsGivesTheBiosAddresses) {
  TextRig r;
  FontRefs refs;
  GetRomFonts(r.s, refs);
  const pc::FarAddress f14 = r.m.vga.fontAddress(2), gfx = r.m.vga.fontAddress(1);
  EXPECT_EQ(refs.font14Seg, f14.segment);
  EXPECT_EQ(refs.font14Off, f14.offset);
  EXPECT_EQ(refs.gfxSeg, gfx.segment);
  EXPECT_EQ(refs.gfxOff, gfx.offset);
  // 256 glyphs of 16 bytes make 4096.
  const uint8_t* font = r.m.vga.rom(pc::FarAddress{refs.gfxSeg, refs.gfxOff}, 4096);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(std::memcmp(font, r.f16(), 4096), 0);
}

TEST(TextRenderer, GlyphsLandOnAndBetweenDisplayBytes) {
  // At x 16 each glyph row fits in one display byte; at x 3 it is split over two. The cell at 629
  // spills into the last byte of the line and ends at 636, so the neighbour at 637 can still be
  // checked.
  struct Case {
    int x, y;
    bool eightByEight;
  } cases[] = {{16, 20, true}, {3, 40, true}, {16, 80, false}, {3, 120, false}, {637 - 8, 200, false}};
  for (const Case& c : cases) {
    TextRig r;
    FillBox(r.s, 0, 0, 639, 479, 1);
    // The drawing calls move the position they are given, so copies are passed and the case keeps
    // its start.
    int x = c.x, y = c.y;
    if (c.eightByEight)
      DrawText8(r.s, "W", x, y, 8, 0, 14);
    else
      r.text16("W", x, y, 8, 0, 14);
    const int height = c.eightByEight ? 8 : 16;
    r.expectGlyph(c.eightByEight ? r.f8() : r.f16(), height, 'W', c.x, c.y, 14, 1);
    EXPECT_EQ(x, c.x + 8);
    EXPECT_EQ(y, c.y);
    // Nothing beside the cell changes, also in the byte the row spills into.
    for (int row = -1; row <= height; ++row) {
      EXPECT_EQ(r.px(c.x - 1, c.y + row), 1);
      EXPECT_EQ(r.px(c.x + 8, c.y + row), 1);
    }
    for (int col = 0; col < 8; ++col) {
      EXPECT_EQ(r.px(c.x + col, c.y - 1), 1);
      EXPECT_EQ(r.px(c.x + col, c.y + height), 1);
    }
    r.expectRegistersRestored();
  }
}

TEST(TextRenderer, TheSecondColourWinsOnlyWhereGlyphsOverlap) {
  TextRig r;
  FillBox(r.s, 0, 0, 639, 479, 15);
  int x = 40, y = 40;
  r.text16("O", x, y, 8, 0, 4);
  x = 40;
  r.text16("X", x, y, 8, 0, 2);
  int both = 0;
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 8; ++col) {
      const bool o = GlyphBit(r.f16(), 16, 'O', col, row), xs = GlyphBit(r.f16(), 16, 'X', col, row);
      const uint8_t want = xs ? 2 : o ? 4 : 15;
      both += o && xs;
      EXPECT_EQ(r.px(40 + col, 40 + row), want) << col << "," << row;
    }
  // The two glyphs must share some pixels, or the test would say nothing about which colour wins.
  EXPECT_GT(both, 0);
}

TEST(TextRenderer, StepSevenOverlapsKeepBothGlyphs) {
  TextRig r;
  int x = 100, y = 50;
  DrawText8(r.s, "HH", x, y, 7, 0, 7);
  EXPECT_EQ(x, 114);
  // Two 8-pixel cells 7 apart span 15 columns. Column 7 belongs to both, and the second glyph must
  // not erase what the first set there.
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 15; ++col) {
      const bool first = col < 8 && GlyphBit(r.f8(), 8, 'H', col, row);
      const bool second = col >= 7 && GlyphBit(r.f8(), 8, 'H', col - 7, row);
      EXPECT_EQ(r.px(100 + col, 50 + row), (first || second) ? 7 : 0) << col << "," << row;
    }
}

TEST(TextRenderer, VerticalTextAdvancesY) {
  TextRig r;
  int x = 200, y = 100;
  // With a step of 0 across and 16 down, three glyphs stack without gaps and y ends at 100 + 3 *
  // 16 = 148.
  r.text16("ABC", x, y, 0, 16, 10);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 148);
  r.expectGlyph(r.f16(), 16, 'A', 200, 100, 10, 0);
  r.expectGlyph(r.f16(), 16, 'B', 200, 116, 10, 0);
  r.expectGlyph(r.f16(), 16, 'C', 200, 132, 10, 0);
}

TEST(TextRenderer, EmptyTextChangesNothingButRestoresTheRegisters) {
  TextRig r;
  FillBox(r.s, 0, 0, 639, 479, 6);
  auto before = r.snapshot();
  r.m.out8(0x3CE, 1);
  r.m.out8(0x3CF, 0x05);  // a stray Enable Set/Reset from elsewhere
  int x = 33, y = 44;
  DrawText8(r.s, "", x, y, 8, 0, 3);
  r.text16("", x, y, 8, 0, 3);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  EXPECT_EQ(r.snapshot(), before);
  r.expectRegistersRestored();
}

TEST(TextRenderer, UpperHalfOfTheEightByEightFontIsDrawn) {
  TextRig r;
  // Built from a character list because a plain literal would stop at the NUL. The first two bytes
  // are negative where char is signed, and must still select glyphs 0xDB and 0x82.
  const std::string text = {'\xDB', '\x82', '\0', '\x01'};
  int x = 8, y = 8;
  DrawText8(r.s, text, x, y, 8, 0, 12);
  r.expectGlyph(r.f8(), 8, 0xDB, 8, 8, 12, 0);
  r.expectGlyph(r.f8(), 8, 0x82, 16, 8, 12, 0);
  r.expectGlyph(r.f8(), 8, 0x00, 24, 8, 12, 0);  // NUL: an empty cell
  r.expectGlyph(r.f8(), 8, 0x01, 32, 8, 12, 0);  // control bytes show their glyph
  int set = 0;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) set += r.px(8 + col, 8 + row) == 12;
  EXPECT_EQ(set, 64);  // the full block
}

TEST(TextRenderer, GlyphsThatWouldLeaveTheScreenAreNotPainted) {
  TextRig r;
  FillBox(r.s, 0, 0, 639, 479, 1);
  auto before = r.snapshot();
  // The first four cases cross one screen edge each; the last two lie so far out that an unchecked
  // address would miss the picture altogether. One pixel outside is enough to drop the whole
  // glyph.
  struct Case {
    int x, y;
  } cases[] = {{636, 100}, {-3, 100}, {100, 470}, {100, -2}, {30000, 30000}, {-32768, 0}};
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    r.text16("M", x, y, 8, 0, 14);
    EXPECT_EQ(x, c.x + 8);  // the position still moves on
  }
  EXPECT_EQ(r.snapshot(), before);
  // A string running off the right edge: the glyphs on the screen show.
  int x = 624, y = 200;
  // The glyphs at 624 and 632 fit, those at 640 and 648 do not, yet x counts all four: 624 + 32 =
  // 656.
  DrawText8(r.s, "MMMM", x, y, 8, 0, 14);
  r.expectGlyph(r.f8(), 8, 'M', 624, 200, 14, 1);
  r.expectGlyph(r.f8(), 8, 'M', 632, 200, 14, 1);
  // A glyph at x 640 would wrap to column 0 one row lower, so the search starts at row 201 and
  // covers the 16 columns two such glyphs would fill.
  for (int col = 0; col < 16; ++col)
    for (int row = 0; row < 9; ++row) EXPECT_EQ(r.px(col, 201 + row), 1);  // nothing wrapped
  EXPECT_EQ(x, 656);
}

TEST(TextRenderer, DoubleBitsWidensEachBit) {
  struct Case {
    int in;
    uint16_t out;
  } cases[] = {{0x00, 0x0000}, {0x80, 0xC000}, {0x01, 0x0003},  {0xFF, 0xFFFF},
               {0xA5, 0xCC33}, {0x3C, 0x0FF0}, {0x100, 0x0000}, {0x181, 0xC003}};
  // Each of the low eight bits becomes two: 0xA5 is 10100101 and gives 1100110000110011, or
  // 0xCC33. Higher bits are ignored, so 0x181 gives the same as 0x81.
  for (const Case& c : cases) EXPECT_EQ(DoubleBits(c.in), c.out) << c.in;
}

}  // namespace
