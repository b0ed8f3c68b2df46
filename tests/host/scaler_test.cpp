// The window's scaling on its own: where the picture stands in windows of
// many sizes, the sharp stretch (the whole multiple exactly as the integer
// scaling draws it, and otherwise only seams blended), and the pointer's
// mapping both ways.
#include "host/scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using host::Fit;
using host::Scaling;

struct Surface {
  int w, h;
  std::vector<uint32_t> px;
  Surface(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

Surface Draw(const std::vector<uint32_t>& picture, int srcH, int w, int h, Scaling scaling) {
  host::Scaler s;
  s.fit(w, h, scaling);
  Surface out(w, h);
  int first = 0, end = 0;
  s.draw(picture.data(), srcH, 0, srcH, out.px.data(), w * 4, w, h, 0, first, end);
  return out;
}

std::vector<uint32_t> Noise(int srcH, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> p(size_t(640) * srcH);
  for (uint32_t& v : p) v = rng() & 0xFFFFFF;
  return p;
}

TEST(SharpScaling, FillsTheWindowAt43Centred) {
  const struct {
    int w, h;
    Fit want;
  } cases[] = {
      {640, 480, {1, 0, 0, 640, 480}},       {900, 700, {1, 0, 12, 900, 675}},
      {1920, 1080, {2, 240, 0, 1440, 1080}}, {1280, 960, {2, 0, 0, 1280, 960}},
      {600, 400, {1, 33, 0, 533, 399}},      {2000, 1000, {2, 333, 0, 1333, 999}},
      {3840, 2160, {4, 480, 0, 2880, 2160}}, {1000, 2000, {1, 0, 625, 1000, 750}},
  };
  for (const auto& c : cases) {
    const Fit f = host::FitPicture(c.w, c.h, Scaling::Sharp);
    const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(f.scale, c.want.scale) << at;
    EXPECT_EQ(f.x, c.want.x) << at;
    EXPECT_EQ(f.y, c.want.y) << at;
    EXPECT_EQ(f.w, c.want.w) << at;
    EXPECT_EQ(f.h, c.want.h) << at;
    // The integer scaling's fit is as it was.
    const Fit i = host::FitPicture(c.w, c.h, Scaling::Integer), old = host::FitPicture(c.w, c.h);
    EXPECT_EQ(i.w, old.w) << at;
    EXPECT_EQ(i.x, old.x) << at;
    EXPECT_EQ(i.scale, old.scale) << at;
  }
}

TEST(SharpScaling, AtAWholeMultipleItIsTheIntegerScaling) {
  for (int srcH : {480, 400})
    for (int s : {1, 2, 3}) {
      const std::vector<uint32_t> pic = Noise(srcH, unsigned(s * 7 + srcH));
      const Surface sharp = Draw(pic, srcH, 640 * s, 480 * s, Scaling::Sharp);
      const Surface whole = Draw(pic, srcH, 640 * s, 480 * s, Scaling::Integer);
      EXPECT_TRUE(sharp.px == whole.px) << "scale " << s << ", " << srcH << " rows";
    }
}

// Stripes of picture pixels alternately black and white, across and then
// down: each window pixel shows its own pixel's colour, or near a seam a
// blend of it and its neighbour in which the pointer's pixel (the one
// WindowToScreen names) weighs at least half.
TEST(SharpScaling, OnlySeamsAreBlendedAndThePointersPixelWeighsMost) {
  for (bool across : {true, false}) {
    std::vector<uint32_t> pic(size_t(640) * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) pic[size_t(y) * 640 + x] = ((across ? x : y) & 1) ? 0xFFFFFF : 0;
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{900, 700}, {1920, 1080}, {1000, 750}, {3840, 2160}}) {
      const Surface out = Draw(pic, 480, w, h, Scaling::Sharp);
      const Fit f = host::FitPicture(w, h, Scaling::Sharp);
      size_t exact = 0, all = 0;
      // Every window pixel across the stripes, every fifth along them.
      const int dx = across ? 1 : 5, dy = across ? 5 : 1;
      for (int wy = f.y; wy < f.y + f.h; wy += dy)
        for (int wx = f.x; wx < f.x + f.w; wx += dx) {
          int x = 0, y = 0;
          host::WindowToScreen(f, wx, wy, x, y);
          const int shown = int(out.at(wx, wy) & 0xFF), own = ((across ? x : y) & 1) ? 255 : 0;
          ASSERT_LE(std::abs(shown - own), 128) << w << "x" << h << " at " << wx << "," << wy;
          exact += shown == own;
          ++all;
        }
      // The blends are the seams': from a whole multiple of 2 on, about half
      // the window's pixels or more show one picture pixel unmixed.
      if (f.scale >= 2) {
        EXPECT_GT(double(exact) / double(all), 0.4) << w << "x" << h;
      }
    }
  }
}

TEST(PointerMapping, EveryScreenPixelGoesToTheWindowAndBackToItself) {
  for (Scaling scaling : {Scaling::Integer, Scaling::Sharp})
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{640, 480}, {900, 700}, {1000, 700}, {1920, 1080}, {1300, 970}}) {
      const Fit f = host::FitPicture(w, h, scaling);
      for (int x = 0; x < 640; ++x) {
        int wx = 0, wy = 0, bx = 0, by = 0;
        host::ScreenToWindow(f, x, x * 3 / 4, wx, wy);
        host::WindowToScreen(f, wx, wy, bx, by);
        ASSERT_EQ(bx, x) << w << "x" << h;
        ASSERT_EQ(by, x * 3 / 4) << w << "x" << h;
      }
      // Outside the picture: the nearest edge.
      int x = 0, y = 0;
      host::WindowToScreen(f, 0, 0, x, y);
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      host::WindowToScreen(f, w - 1, h - 1, x, y);
      EXPECT_EQ(x, 639);
      EXPECT_EQ(y, 479);
    }
  // The integer scaling's mapping is as it was: window pixel / scale.
  const Fit f = host::FitPicture(1400, 1000);
  for (int wx = f.x; wx < f.x + f.w; ++wx) {
    int x = 0, y = 0;
    host::WindowToScreen(f, wx, f.y + 5, x, y);
    ASSERT_EQ(x, (wx - f.x) / f.scale);
    ASSERT_EQ(y, 5 / f.scale);
  }
}

TEST(Scaling, ByName) {
  Scaling s = Scaling::Integer;
  EXPECT_TRUE(host::ScalingByName("sharp", s));
  EXPECT_EQ(s, Scaling::Sharp);
  EXPECT_TRUE(host::ScalingByName("integer", s));
  EXPECT_EQ(s, Scaling::Integer);
  EXPECT_FALSE(host::ScalingByName("smooth", s));
  EXPECT_FALSE(host::ScalingByName("", s));
}

}  // namespace
