// Buttons and the hit table.
#include "toolkit/buttons.h"

#include <gtest/gtest.h>

#include "support/program_rig.h"
#include "toolkit/display.h"

namespace {

using namespace quib;
using testsupport::GlyphBit;
using testsupport::ProgramRig;

// Cells are numbered down the columns, twelve to a column: 12 is the foot of the first, 13 the top
// of the second, and 85 to 96 the eighth. Rows lie 27 pixels apart, so the twelfth starts at 30 +
// 11 * 27 = 327.
TEST(HitRects, TableHoldsTheCellsAndButtons) {
  ProgramRig r;
  struct Case {
    int index, x1, y1, x2, y2;
  } cases[] = {
      {1, 6, 30, 79, 54},        {12, 6, 327, 79, 351},     {13, 83, 30, 158, 54},     {25, 162, 30, 237, 54},
      {96, 557, 327, 632, 351},  {85, 557, 30, 632, 54},    {97, 5, 364, 20, 381},     {98, 39, 364, 54, 381},
      {99, 5, 5, 57, 17},        {100, 503, 3, 635, 17},    {101, 5, 404, 84, 421},    {102, 99, 404, 234, 421},
      {103, 249, 404, 296, 421}, {104, 312, 404, 351, 421}, {105, 369, 404, 408, 421}, {106, 5, 454, 164, 471},
  };
  for (const Case& c : cases) {
    const ButtonRect& h = r.s.hitRects[c.index];
    EXPECT_EQ((std::array<int, 4>{h.x1, h.y1, h.x2, h.y2}), (std::array<int, 4>{c.x1, c.y1, c.x2, c.y2}))
        << "entry " << c.index;
  }
}

// Entry 105 spans 369 to 408 across and 404 to 421 down, so its false cases each lie one pixel
// outside. The point (10, 10) is inside entry 99, which leaves the indexes 107 and -1 as the
// reason for the last two refusals.
TEST(HitRects, PointInRectIncludesTheEdges) {
  ProgramRig r;
  struct Case {
    int x, y, index;
    bool inside;
  } cases[] = {
      {369, 404, 105, true},  {408, 421, 105, true},  {388, 410, 105, true},  {368, 404, 105, false},
      {409, 404, 105, false}, {369, 403, 105, false}, {369, 422, 105, false}, {5, 364, 97, true},
      {20, 381, 97, true},    {21, 381, 97, false},   {10, 10, 107, false},   {10, 10, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInRect(r.s, c.x, c.y, c.index), c.inside) << c.x << "," << c.y;
}

// The colour of the pixels of a label's glyph in the 8 x 16 font.
void ExpectLabelGlyph(const ProgramRig& r, uint8_t c, int x, int y, uint8_t colour) {
  // x and y are the top-left corner of the glyph's 8 x 16 cell; only pixels whose font bit is set
  // are compared.
  const uint8_t* f = r.m.vga.font8x16();
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 8; ++col)
      if (GlyphBit(f, 16, c, col, row)) {
        EXPECT_EQ(r.px(x + col, y + row), colour) << int(c) << " " << col << "," << row;
      }
}

TEST(Buttons, QuitButtonSpansItsWidthAndItsFrameIsTheHitRect) {
  ProgramRig r;
  // A button reaches 8 pixels per character plus 15 beyond its left edge: 365 + 32 + 15 = 412. It
  // is 26 rows high, 400 to 425, and the inner frame sits 4 pixels in on every side, which gives
  // 369 to 408 and 404 to 421, the rectangle of entry 105.
  PlaceButton(r.s, 365, 400, "Quit");
  // Outside the button nothing changes.
  for (int y = 399; y <= 426; ++y) {
    // The two loops walk a closed ring one pixel outside the button, corners included.
    EXPECT_EQ(r.px(364, y), 0);
    EXPECT_EQ(r.px(413, y), 0);
  }
  for (int x = 364; x <= 413; ++x) {
    EXPECT_EQ(r.px(x, 399), 0);
    EXPECT_EQ(r.px(x, 426), 0);
  }
  // The corners show which edge wins where two meet. On the outer frame the dark edges take both
  // shared corners, (412, 400) and (365, 425); on the inner one the right edge takes the top
  // corner, but the left edge keeps (369, 421).
  struct Probe {
    int x, y, colour;
  } probes[] = {
      {365, 400, 7},
      {400, 400, 7},
      {412, 400, 8},
      {365, 420, 7},
      {365, 425, 8},
      {390, 425, 8},
      {412, 425, 8},
      {412, 410, 8},
      {366, 401, 15},
      {411, 424, 15},
      {367, 410, 15},
      // the inner frame on HitRects[105]: white top and left, blue bottom and right
      {369, 404, 7},
      {390, 404, 7},
      {407, 404, 7},
      {408, 404, 1},
      {369, 421, 7},
      {369, 410, 7},
      {390, 421, 1},
      {408, 421, 1},
      {408, 410, 1},
      {370, 405, 15},
  };
  for (const Probe& p : probes) EXPECT_EQ(r.px(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The label starts 9 pixels right of and 6 below the button's corner. Its first letter has a
  // colour of its own, 4, and the fourth starts at 374 + 3 * 8 = 398.
  ExpectLabelGlyph(r, 'Q', 374, 406, 4);
  ExpectLabelGlyph(r, 'u', 382, 406, 0);
  ExpectLabelGlyph(r, 't', 398, 406, 0);
}

TEST(Buttons, OneCharacterLabelGivesA23PixelButton) {
  ProgramRig r;
  // One character gives a right edge at 1 + 8 + 15 = 24, and the 4 pixel inset puts the inner
  // frame at 5 to 20.
  PlaceButton(r.s, 1, 360, std::string(1, '\x1B'));
  EXPECT_EQ(r.px(1, 360), 7);
  EXPECT_EQ(r.px(24, 360), 8);
  EXPECT_EQ(r.px(24, 385), 8);
  EXPECT_EQ(r.px(25, 370), 0);
  EXPECT_EQ(r.px(5, 364), 7);  // inner frame = HitRects[97]
  EXPECT_EQ(r.px(20, 381), 1);
  EXPECT_EQ(r.px(20, 370), 1);
  ExpectLabelGlyph(r, 0x1B, 10, 366, 4);
}

TEST(Buttons, TitleButtonAndField) {
  ProgramRig r;
  // The button ends at x = 61 and the field follows directly from 62 to 241. The field's outer
  // edge is light at the top and dark at the right and bottom; its inner edge is the reverse, dark
  // at the top and light below and at the right, around an interior of 15.
  DrawTitleButton(r.s, 1, 1);
  struct Probe {
    int x, y, colour;
  } probes[] = {
      {1, 1, 7},   {60, 1, 7},   {61, 1, 8},   {61, 21, 8},  {30, 21, 8},   {1, 20, 7},    {1, 21, 8},   {2, 2, 15},
      {5, 5, 7},   {30, 5, 7},   {57, 5, 1},   {30, 17, 1},  {5, 17, 7},  // inner frame (5,5)-(57,17)
      {62, 1, 7},  {150, 1, 7},  {62, 21, 0},  {150, 21, 0}, {241, 10, 0},  {241, 1, 0},   {64, 4, 0},   {150, 4, 0},
      {64, 18, 7}, {150, 18, 7}, {238, 10, 7}, {238, 4, 7},  {150, 10, 15}, {240, 20, 15}, {63, 10, 15}, {242, 10, 0},
  };
  for (const Probe& p : probes) EXPECT_EQ(r.px(p.x, p.y), p.colour) << p.x << "," << p.y;
  const uint8_t* f = r.m.vga.font8x8();
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      // The title uses the 8 x 8 font from (9, 8), so the fifth letter starts at 9 + 4 * 8 = 41.
      if (GlyphBit(f, 8, 'T', col, row)) {
        EXPECT_EQ(r.px(9 + col, 8 + row), 4);
      }
      if (GlyphBit(f, 8, 'i', col, row)) {
        EXPECT_EQ(r.px(17 + col, 8 + row), 0);
      }
      if (GlyphBit(f, 8, 'e', col, row)) {
        EXPECT_EQ(r.px(41 + col, 8 + row), 0);
      }
    }
}

TEST(Buttons, PressedThenReleasedLooks) {
  ProgramRig r;
  PlaceButton(r.s, 365, 400, "Quit");
  // The pressed look is drawn from the table entry alone, so it meets the button only because the
  // inner frame lies exactly on that rectangle. Both shared corners now go to the light right and
  // bottom edges.
  DrawPressed(r.s, 105);
  struct Probe {
    int x, y, colour;
  };
  for (Probe p : {Probe{369, 404, 0},
                  {390, 404, 0},
                  {369, 410, 0},
                  {408, 404, 7},
                  {408, 410, 7},
                  {390, 421, 7},
                  {369, 421, 7},
                  {408, 421, 7}})
    EXPECT_EQ(r.px(p.x, p.y), p.colour) << "pressed " << p.x << "," << p.y;
  // Releasing does not bring back the pixels PlaceButton drew: the right and bottom edges become 0
  // where they were 1, and the corner (369, 421) becomes 0 where it was 7.
  DrawReleased(r.s, 105);
  for (Probe p : {Probe{369, 404, 7},
                  {390, 404, 7},
                  {369, 410, 7},
                  {408, 404, 0},
                  {408, 410, 0},
                  {390, 421, 0},
                  {369, 421, 0},
                  {408, 421, 0}})
    EXPECT_EQ(r.px(p.x, p.y), p.colour) << "released " << p.x << "," << p.y;
  EXPECT_EQ(r.px(370, 405), 15);  // only the edges change
}

}  // namespace
