// The per-pixel path, the palette and the picture handed to the presenter.
#include <gtest/gtest.h>

#include <functional>

#include "pc/vga.h"

namespace {

using pc::Palette;
using pc::Rgb6;
using pc::Vga;
using pc::VideoMode;

uint32_t rgbAt(const Vga& v, int x, int y) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  v.render(px, w, h);
  return px[size_t(y) * w + x];
}

TEST(VgaPicture, DefaultPaletteIsTheStandardSet) {
  const Palette& p = pc::DefaultPalette();
  EXPECT_EQ(p[0], (Rgb6{0, 0, 0}));
  EXPECT_EQ(p[6], (Rgb6{42, 21, 0}));
  EXPECT_EQ(p[8], (Rgb6{21, 21, 21}));
  EXPECT_EQ(p[14], (Rgb6{63, 63, 21}));
  EXPECT_EQ(p[15], (Rgb6{63, 63, 63}));
}

TEST(VgaPicture, FillRectClipsAndTakesAnyCornerOrder) {
  Vga v;
  v.setMode(VideoMode::Graphics640x480);
  v.fillRect(640, 480, 420, 360, 9);  // the settings panel: its far edges are off screen
  EXPECT_EQ(v.pixel(420, 360), 9);
  EXPECT_EQ(v.pixel(639, 479), 9);
  EXPECT_EQ(v.pixel(419, 360), 0);
  EXPECT_EQ(v.pixel(420, 359), 0);
  int count = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) count += v.pixel(x, y) == 9;
  EXPECT_EQ(count, 220 * 120);
  // Wholly off screen, and odd byte edges: exactly the pixels asked for.
  v.fillRect(-50, -50, -1, 700, 3);
  v.fillRect(5, 0, 13, 0, 12);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(v.pixel(x, 0), (x >= 5 && x <= 13) ? 12 : 0) << x;
  v.putPixel(-1, 0, 7);
  v.putPixel(640, 0, 7);
  EXPECT_EQ(v.pixel(-1, 0), 0);
  EXPECT_EQ(v.pixel(0, 0), 0);
}

TEST(VgaPicture, PaletteChangeRecoloursWithoutTouchingMemory) {
  Vga v;
  v.setMode(VideoMode::Graphics640x480);
  v.putPixel(100, 200, 11);
  EXPECT_EQ(rgbAt(v, 100, 200), 0x55FFFFu);  // light cyan 21,63,63
  const uint8_t plane0 = v.readMem(200 * 80 + 12);
  v.setPaletteEntry(11, Rgb6{60, 0, 0});
  EXPECT_EQ(rgbAt(v, 100, 200), 0xF30000u);  // 60 -> 243
  EXPECT_EQ(v.pixel(100, 200), 11);
  EXPECT_EQ(v.readMem(200 * 80 + 12), plane0);
  // Another palette for the same memory, as the presenter may ask.
  Palette grey = pc::DefaultPalette();
  grey[11] = Rgb6{63, 63, 63};
  std::vector<uint32_t> px;
  int w, h;
  v.render(px, w, h, &grey);
  EXPECT_EQ(px[200 * 640 + 100], 0xFFFFFFu);
  v.resetPalette();
  EXPECT_EQ(rgbAt(v, 100, 200), 0x55FFFFu);
}

TEST(VgaPicture, PaletteHistoryKeepsShortLivedStates) {
  Vga v;
  v.setMode(VideoMode::Graphics640x480);
  (void)v.takePaletteHistory();
  // The title screen's flash: entry 0 white, then black again, within a frame.
  v.setPaletteEntry(0, Rgb6{63, 63, 63});
  v.setPaletteEntry(0, Rgb6{0, 0, 0});
  auto h = v.takePaletteHistory();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0][0], (Rgb6{63, 63, 63}));
  EXPECT_EQ(h[1][0], (Rgb6{0, 0, 0}));
  EXPECT_TRUE(v.takePaletteHistory().empty());
  // Nobody taking it: bounded, the newest states kept.
  for (int i = 0; i < 100; ++i) v.setPaletteEntry(1, Rgb6{uint8_t(i % 64), 0, 0});
  h = v.takePaletteHistory();
  EXPECT_LE(h.size(), 16u);
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(h.back()[1].r, 99 % 64);
}

TEST(VgaPicture, EveryVisibleChangeBumpsTheCounter) {
  Vga v;
  v.setMode(VideoMode::Graphics640x480);
  struct Case {
    const char* what;
    std::function<void(Vga&)> act;
  };
  const Case cases[] = {
      {"writeMem", [](Vga& g) { g.writeMem(5, 1); }},
      {"putPixel", [](Vga& g) { g.putPixel(1, 1, 3); }},
      {"fillRect", [](Vga& g) { g.fillRect(0, 0, 9, 9, 2); }},
      {"palette",
       [](Vga& g) {
         g.setPaletteEntry(2, Rgb6{1, 1, 1});
       }},
      {"dac",
       [](Vga& g) {
         g.out8(0x3C8, 1);
         g.out8(0x3C9, 1);
         g.out8(0x3C9, 1);
         g.out8(0x3C9, 1);
       }},
      {"teletype", [](Vga& g) { g.teletype('x', 15); }},
      {"cell",
       [](Vga& g) {
         g.setCell(0, 0, {'a', 0x1F});
       }},
  };
  for (const Case& c : cases) {
    uint64_t before = v.changeCount();
    c.act(v);
    EXPECT_GT(v.changeCount(), before) << c.what;
  }
}

TEST(VgaPicture, RenderSizesAndTextColours) {
  Vga v;
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  v.setMode(VideoMode::Graphics640x480);
  v.render(px, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(px.size(), 640u * 480u);

  v.setMode(VideoMode::Text80x25);
  // Full block in yellow on blue at column 2, row 1; blink bit ignored.
  v.setCell(2, 1, {0xDB, 0x9E});
  v.setCell(3, 1, {' ', 0x9E});
  v.render(px, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(px.size(), 640u * 400u);
  EXPECT_EQ(px[size_t(16 + 5) * 640 + 2 * 8 + 3], 0xFFFF55u);  // yellow 63,63,21
  EXPECT_EQ(px[size_t(16 + 5) * 640 + 3 * 8 + 3], 0x0000AAu);  // blue 0,0,42
  EXPECT_EQ(px[0], 0u);                                        // blank cells are black
}

}  // namespace
