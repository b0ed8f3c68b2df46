// What the presenter is told changed, and the picture it converts row by row:
// keeping a picture up to date by its changed rows gives the same pixels as
// converting it whole.
#include <gtest/gtest.h>

#include "pc/vga.h"

namespace {

using pc::Vga;
using pc::VideoMode;

std::vector<int> DirtyRows(Vga& v) {
  std::vector<uint8_t> flags;
  v.takeDirtyRows(flags);
  std::vector<int> rows;
  for (size_t y = 0; y < flags.size(); ++y)
    if (flags[y]) rows.push_back(int(y));
  return rows;
}

// Brings `kept` up to date from the rows reported changed and checks it
// against a whole conversion.
void UpdateAndCompare(Vga& v, std::vector<uint32_t>& kept) {
  std::vector<uint8_t> flags;
  v.takeDirtyRows(flags);
  int w = 0, h = 0;
  for (int y = 0; y < int(flags.size()); ++y)
    if (flags[y]) v.render(kept, w, h, nullptr, y, y + 1);
  std::vector<uint32_t> whole;
  v.render(whole, w, h);
  ASSERT_EQ(kept.size(), whole.size());
  EXPECT_TRUE(kept == whole);
}

TEST(VgaDirtyRows, EveryRowAtFirstAndAfterAModeChangeNoneWhenNothingChanged) {
  Vga v;
  EXPECT_EQ(DirtyRows(v).size(), 400u);
  EXPECT_TRUE(DirtyRows(v).empty());
  v.setMode(VideoMode::Graphics640x480);
  EXPECT_EQ(DirtyRows(v).size(), 480u);
  v.setMode(VideoMode::Text80x25);
  EXPECT_EQ(DirtyRows(v).size(), 400u);
}

TEST(VgaDirtyRows, TextCellsRewrittenAsTheyWereAreNotChanges) {
  Vga v;
  v.setMode(VideoMode::Text80x25);
  v.setCell(3, 2, {'A', 0x1F});
  DirtyRows(v);
  // Blanked and written again within one frame: nothing to show.
  v.setCell(3, 2, {' ', 0x07});
  v.setCell(3, 2, {'A', 0x1F});
  EXPECT_TRUE(DirtyRows(v).empty());
  v.setCell(79, 24, {'B', 0x1E});
  std::vector<int> want;
  for (int y = 24 * 16; y < 25 * 16; ++y) want.push_back(y);
  EXPECT_EQ(DirtyRows(v), want);
}

TEST(VgaDirtyRows, GraphicsRowsAreThoseWhosePixelsChanged) {
  Vga v;
  v.setMode(VideoMode::Graphics640x480);
  DirtyRows(v);
  v.putPixel(10, 7, 12);
  v.fillRect(0, 300, 639, 302, 3);
  EXPECT_EQ(DirtyRows(v), (std::vector<int>{7, 300, 301, 302}));
  v.putPixel(10, 7, 12);  // the same colour again
  EXPECT_TRUE(DirtyRows(v).empty());
}

TEST(VgaDirtyRows, PictureKeptByItsChangedRowsEqualsTheWholeConversion) {
  Vga v;
  std::vector<uint32_t> kept;
  v.setMode(VideoMode::Text80x25);
  UpdateAndCompare(v, kept);
  for (int i = 0; i < 40; ++i) v.setCell((i * 7) % 80, (i * 3) % 25, {uint8_t('a' + i % 26), uint8_t(i)});
  UpdateAndCompare(v, kept);
  v.setMode(VideoMode::Graphics640x480);
  UpdateAndCompare(v, kept);
  v.fillRect(5, 5, 200, 40, 9);
  v.putPixel(639, 479, 15);
  for (int i = 0; i < 10; ++i) v.teletype('x', 14);
  UpdateAndCompare(v, kept);
  v.clearScreen();
  UpdateAndCompare(v, kept);
}

}  // namespace
