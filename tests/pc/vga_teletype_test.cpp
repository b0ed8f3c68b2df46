// BIOS teletype output in the text and graphics modes, and the lines it
// hands to the transcript.
#include <gtest/gtest.h>

#include "pc/vga.h"

namespace {

using pc::Vga;
using pc::VideoMode;

struct Screen {
  Vga vga;
  std::vector<std::string> lines;
  explicit Screen(VideoMode mode) {
    vga.setMode(mode);
    vga.onLine = [this](const std::string& s) { lines.push_back(s); };
  }
  void type(const std::string& s, uint8_t colour = 7) {
    for (unsigned char c : s) vga.teletype(c, colour);
  }
};

TEST(VgaTeletype, TextModeControlCharacters) {
  Screen s(VideoMode::Text80x25);
  s.type("C:\\>dir\r\nabc\bX\a\r\n");
  EXPECT_EQ(s.vga.rowText(0), "C:\\>dir");
  EXPECT_EQ(s.vga.rowText(1), "abX");  // backspace moves, the next byte overwrites
  EXPECT_EQ(s.vga.cursorRow(), 2);
  EXPECT_EQ(s.vga.cursorCol(), 0);
  EXPECT_EQ(s.lines, (std::vector<std::string>{"C:\\>dir", "abX"}));
  EXPECT_EQ(s.vga.cell(0, 0).attr, 0x07);
  // A bare LF keeps the column.
  s.type("ab\ncd");
  EXPECT_EQ(s.vga.rowText(3), "  cd");
}

TEST(VgaTeletype, TextModeScrollsAtTheBottom) {
  Screen s(VideoMode::Text80x25);
  for (int i = 0; i < 26; ++i) s.type("line " + std::to_string(i) + "\r\n");
  // 26 lines and the cursor on a fresh bottom row: two scrolled away.
  EXPECT_EQ(s.vga.rowText(0), "line 2");
  EXPECT_EQ(s.vga.rowText(23), "line 25");
  EXPECT_EQ(s.vga.rowText(24), "");
  EXPECT_EQ(s.vga.cursorRow(), 24);
  ASSERT_EQ(s.lines.size(), 26u);
  EXPECT_EQ(s.lines.back(), "line 25");
  EXPECT_EQ(s.vga.cell(0, 24).attr, 0x07);
}

TEST(VgaTeletype, WrapCompletesALineAndCellsWrittenDirectlyAreTranscribed) {
  Screen s(VideoMode::Text80x25);
  s.type(std::string(85, 'w'));
  EXPECT_EQ(s.vga.rowText(0), std::string(80, 'w'));
  EXPECT_EQ(s.vga.rowText(1), "wwwww");
  ASSERT_EQ(s.lines.size(), 1u);
  EXPECT_EQ(s.lines[0], std::string(80, 'w'));
  // A program that writes the cells itself: the row's text is the line.
  s.vga.setCursor(0, 5);
  for (int i = 0; i < 3; ++i) s.vga.setCell(i, 5, {uint8_t("Hey"[i]), 0x1F});
  s.vga.setCursor(3, 5);
  s.type("!\r\n");
  EXPECT_EQ(s.lines.back(), "Hey!");
  EXPECT_EQ(s.vga.cell(3, 5).attr, 0x07);
  EXPECT_EQ(s.vga.cell(0, 5).attr, 0x1F);
}

TEST(VgaTeletype, ClearScreenAndModeSetBlankTheCells) {
  Screen s(VideoMode::Text80x25);
  s.vga.setCell(10, 10, {'Q', 0x4E});
  s.vga.setCursor(5, 5);
  s.vga.clearScreen();
  EXPECT_EQ(s.vga.cell(10, 10).ch, ' ');
  EXPECT_EQ(s.vga.cell(10, 10).attr, 0x07);
  EXPECT_EQ(s.vga.cursorCol(), 0);
  EXPECT_EQ(s.vga.cursorRow(), 0);
  s.vga.setCell(1, 1, {'Q', 0x4E});
  s.vga.setPaletteEntry(7, {1, 2, 3});
  s.vga.setMode(VideoMode::Text80x25);
  EXPECT_EQ(s.vga.cell(1, 1).ch, ' ');
  EXPECT_EQ(s.vga.paletteEntry(7), pc::DefaultPalette()[7]);
}

// The glyph's own rows, read back from the picture as bit patterns.
uint8_t rowBits(const Vga& v, int x, int y, uint8_t colour) {
  uint8_t b = 0;
  for (int i = 0; i < 8; ++i)
    if (v.pixel(x + i, y) == colour) b |= uint8_t(0x80 >> i);
  return b;
}

TEST(VgaTeletype, GraphicsGlyphsKeepTheBackground) {
  Screen s(VideoMode::Graphics640x480);
  s.vga.fillRect(0, 0, 639, 31, 1);
  s.type("A\r\n", 14);
  s.type("Hi", 15);
  const uint8_t* a = s.vga.font8x16() + 'A' * 16;
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(rowBits(s.vga, 0, r, 14), a[r]) << r;
    // Every other pixel of the cell still shows the background.
    EXPECT_EQ(rowBits(s.vga, 0, r, 1), uint8_t(~a[r])) << r;
  }
  const uint8_t* i = s.vga.font8x16() + 'i' * 16;
  for (int r = 0; r < 16; ++r) EXPECT_EQ(rowBits(s.vga, 8, 16 + r, 15), i[r]) << r;
  EXPECT_EQ(s.vga.cursorCol(), 2);
  EXPECT_EQ(s.vga.cursorRow(), 1);
  EXPECT_EQ(s.lines, (std::vector<std::string>{"A"}));
  s.type("\r\n");
  EXPECT_EQ(s.lines.back(), "Hi");
}

TEST(VgaTeletype, GraphicsRubOutByFillLeavesTheTranscriptLine) {
  // A line editor in graphics: backspace, then the cell filled with the
  // background, as the DOS line input does.
  Screen s(VideoMode::Graphics640x480);
  s.vga.setCursor(0, 3);
  s.type("dirx", 15);
  s.vga.teletype(8, 15);
  s.vga.fillRect(3 * 8, 3 * 16, 3 * 8 + 7, 3 * 16 + 15, 0);
  EXPECT_EQ(s.vga.pixel(3 * 8 + 3, 3 * 16 + 8), 0);
  s.type("\r\n", 15);
  EXPECT_EQ(s.lines, (std::vector<std::string>{"dir"}));
  // Only the cells a fill covers wholly are blanked: cell 0 here, not cell 1.
  s.type("ab", 15);
  s.vga.fillRect(0, 4 * 16, 11, 4 * 16 + 15, 2);
  s.type("\r\n", 15);
  EXPECT_EQ(s.lines.back(), " b");
}

TEST(VgaTeletype, GraphicsScrollsThirtyRows) {
  Screen s(VideoMode::Graphics640x480);
  s.vga.setCursor(0, 29);
  s.vga.fillRect(0, 464, 639, 479, 4);  // the bottom text row
  s.vga.putPixel(0, 16, 9);             // row 1, about to become row 0
  s.vga.putPixel(5, 0, 9);              // row 0, scrolled away
  s.type("\r\n");
  EXPECT_EQ(s.vga.cursorRow(), 29);
  EXPECT_EQ(s.vga.pixel(0, 0), 9);
  EXPECT_EQ(s.vga.pixel(5, 0), 0);
  EXPECT_EQ(s.vga.pixel(100, 448), 4);  // the old bottom row moved up one
  EXPECT_EQ(s.vga.pixel(100, 464), 0);  // the new one is cleared
  EXPECT_EQ(s.vga.pixel(639, 479), 0);
}

}  // namespace
