// Block letters: every pixel of a banner character against the tile and
// glyph layout of its style, and the edges where a glyph spills below its
// tile.
#include "toolkit/banner.h"

#include <gtest/gtest.h>

#include <vector>

#include "flow/state.h"
#include "pc/machine.h"
#include "toolkit/display.h"

namespace {

using BannerFn = void (*)(quib::Toolkit&, std::string_view, int&, int&, int, int, int);

// One style's geometry, relative to the tile's top-left corner.
struct Style {
  const char* name;
  BannerFn draw;
  int fillRight, fillBottom;   // fill (0, 1)-(fillRight, fillBottom)
  int lineX, lineBottom;       // top line (1, 0)-(lineX, 0), right line (lineX, 0)-(lineX, lineBottom)
  int firstRow, pitch, pixel;  // glyph rows from firstRow; font pixel = pixel x pixel at (2 + pixel f, top + pitch r)
  int top;
};
const Style kDoubled{"Doubled", quib::BannerDoubled, 17, 32, 18, 31, 0, 2, 2, 2};
const Style kDots{"Dots", quib::BannerDots, 26, 32, 27, 31, 1, 2, 3, 0};
const Style kTall{"Tall", quib::BannerTall, 26, 45, 27, 44, 1, 3, 3, 0};
const Style kStyles[] = {kDoubled, kDots, kTall};

class Banner : public ::testing::Test {
 protected:
  Banner() : m(pc::MachineConfig{}, nullptr), s(m, "") { quib::SetGraphicsMode(s); }

  // The picture a character should leave, painted on a copy of the screen.
  std::vector<uint8_t> Expected(const Style& st, unsigned char c, int x, int y, int colour) {
    std::vector<uint8_t> img = Screen();
    auto set = [&](int px, int py, int col) {
      if (px >= 0 && px < 640 && py >= 0 && py < 480) img[py * 640 + px] = static_cast<uint8_t>(col);
    };
    for (int py = y + 1; py <= y + st.fillBottom; ++py)
      for (int px = x; px <= x + st.fillRight; ++px) set(px, py, 7);
    for (int px = x + 1; px <= x + st.lineX; ++px) set(px, y, 15);
    for (int py = y; py <= y + st.lineBottom; ++py) set(x + st.lineX, py, 15);
    const uint8_t* g = m.vga.font8x16() + 16 * c;
    for (int r = st.firstRow; r < 16; ++r)
      for (int f = 0; f < 8; ++f)
        if (g[r] & (0x80 >> f))
          for (int dy = 0; dy < st.pixel; ++dy)
            for (int dx = 0; dx < st.pixel; ++dx)
              set(x + 2 + st.pixel * f + dx, y + st.top + st.pitch * r + dy, colour);
    return img;
  }
  std::vector<uint8_t> Screen() const {
    std::vector<uint8_t> img(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) img[y * 640 + x] = m.vga.pixel(x, y);
    return img;
  }
  void Background(int colour) { quib::FillBox(s, 0, 0, 639, 479, colour); }

  pc::Machine m;
  quib::State s;
};

TEST_F(Banner, EachCharacterMatchesItsStyleToThePixel) {
  struct Place {
    int x, y, background;
  };
  for (const Style& st : kStyles) {
    for (unsigned char c : {'A', ' ', 'g', '\xDB', '@'}) {
      for (const Place& p : {Place{0, 0, 0}, Place{101, 37, 9}, Place{317, 250, 3}}) {
        SCOPED_TRACE(std::string(st.name) + " char " + std::to_string(c) + " at " + std::to_string(p.x));
        Background(p.background);
        const std::vector<uint8_t> want = Expected(st, c, p.x, p.y, 4);
        int x = p.x, y = p.y;
        const char text[1] = {static_cast<char>(c)};
        st.draw(s, std::string_view(text, 1), x, y, 31, 5, 4);
        EXPECT_EQ(x, p.x + 31);
        EXPECT_EQ(y, p.y + 5);
        const std::vector<uint8_t> got = Screen();
        int wrong = 0;
        for (size_t i = 0; i < got.size() && wrong < 5; ++i) {
          if (got[i] != want[i]) {
            ADD_FAILURE() << "pixel (" << i % 640 << ", " << i / 640 << ") is " << int(got[i]) << ", not "
                          << int(want[i]);
            ++wrong;
          }
        }
      }
    }
  }
}

TEST_F(Banner, DoubledLetterAAtTheOrigin) {
  int x = 0, y = 0;
  quib::BannerDoubled(s, "A", x, y, 21, 0, 1);
  EXPECT_EQ(m.vga.pixel(0, 1), 7);
  EXPECT_EQ(m.vga.pixel(17, 32), 7);
  EXPECT_EQ(m.vga.pixel(0, 0), 0);  // the top line starts at x = 1
  EXPECT_EQ(m.vga.pixel(1, 0), 15);
  EXPECT_EQ(m.vga.pixel(18, 0), 15);
  EXPECT_EQ(m.vga.pixel(18, 31), 15);
  EXPECT_EQ(m.vga.pixel(18, 32), 0);
  EXPECT_EQ(m.vga.pixel(19, 10), 0);
  EXPECT_EQ(m.vga.pixel(0, 33), 0);
  // The letter: 16 pixels wide from x = 2 to 17, every font pixel 2 x 2.
  int left = 640, right = -1;
  for (int py = 0; py < 40; ++py)
    for (int px = 0; px < 30; ++px)
      if (m.vga.pixel(px, py) == 1) {
        left = std::min(left, px), right = std::max(right, px);
        const int bx = px - (px - 2) % 2, by = py - (py - 2) % 2;
        for (int d = 0; d < 4; ++d) EXPECT_EQ(m.vga.pixel(bx + d % 2, by + d / 2), 1) << px << "," << py;
      }
  // A's widest rows (C6h) span font columns 0-6: x 2 to 15, inside 2..17.
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 15);
}

TEST_F(Banner, ABlankLeavesAnEmptyTile) {
  for (const Style& st : kStyles) {
    SCOPED_TRACE(st.name);
    Background(0);
    int x = 200, y = 200;
    st.draw(s, " ", x, y, 31, 0, 4);
    for (int py = 201; py <= 200 + st.fillBottom; ++py)
      for (int px = 200; px <= 200 + st.fillRight; ++px) ASSERT_EQ(m.vga.pixel(px, py), 7) << px << "," << py;
  }
}

TEST_F(Banner, FontRowFifteenReachesBelowTheTile) {
  // The full block (DBh) sets every row; its last row shows how far a glyph
  // reaches: one line below the tile, the tile's last line, two lines below.
  struct Case {
    Style st;
    int lastLine;
  };
  for (const Case& c : {Case{kDoubled, 33}, Case{kDots, 32}, Case{kTall, 47}}) {
    SCOPED_TRACE(c.st.name);
    Background(9);
    int x = 300, y = 100;
    c.st.draw(s, "\xDB", x, y, 31, 0, 4);
    EXPECT_EQ(m.vga.pixel(302, 100 + c.lastLine), 4);
    EXPECT_EQ(m.vga.pixel(302, 100 + c.lastLine + 1), 9);
    EXPECT_EQ(m.vga.pixel(300, 100 + c.lastLine + 1), 9);
  }
}

TEST_F(Banner, EmptyTextDrawsNothing) {
  for (const Style& st : kStyles) {
    SCOPED_TRACE(st.name);
    Background(5);
    int x = 40, y = 60;
    st.draw(s, "", x, y, 31, 7, 4);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 60);
    for (int py = 0; py < 480; py += 3)
      for (int px = 0; px < 640; px += 3) ASSERT_EQ(m.vga.pixel(px, py), 5);
  }
}

TEST_F(Banner, PositionAfterTheLastCharacterComesBack) {
  int x = 125, y = 100;
  quib::BannerTall(s, "Quib-Ma-Dunk", x, y, 31, 2, 4);
  EXPECT_EQ(x, 125 + 12 * 31);
  EXPECT_EQ(y, 100 + 12 * 2);
  // Diagonal steps put each tile further down.
  EXPECT_EQ(m.vga.pixel(125 + 31 * 11, 100 + 2 * 11 + 1), 7);
}

}  // namespace
