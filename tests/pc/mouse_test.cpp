/*
 * Checks the emulated mouse by calling it directly: button counters, the nesting of hide and show,
 * and movement limits on a standalone mouse, then the pointer image on a whole machine. Each test
 * calls reset first, so it starts from a hidden pointer at 320,240.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

TEST(MouseDriver, ResetReportsButtonsOrNoDriver) {
  pc::Mouse with(true), without(false);
  EXPECT_EQ(with.reset(), 2);
  EXPECT_EQ(without.reset(), 0);
  EXPECT_FALSE(with.visible());  // reset leaves the pointer hidden
  EXPECT_EQ(with.x(), 320);
  EXPECT_EQ(with.y(), 240);
}

TEST(MouseDriver, HideAndShowNest) {
  pc::Mouse m(true);
  m.reset();
  m.show();
  EXPECT_TRUE(m.visible());
  // Two hides take the count from 0 to -2, so one show leaves it at -1, still hidden, and the
  // second brings it back to 0.
  m.hide();
  m.hide();
  m.show();
  EXPECT_FALSE(m.visible());
  m.show();
  EXPECT_TRUE(m.visible());
  m.show();  // never above 0
  m.hide();
  EXPECT_FALSE(m.visible());
}

TEST(MouseDriver, PressCountersAccumulateAndClearOnRead) {
  pc::Mouse m(true);
  m.reset();
  for (int i = 0; i < 2; ++i) {
    m.button(0, true);
    m.button(0, false);
  }
  m.button(1, true);
  EXPECT_EQ(m.takePresses(0), 2);
  EXPECT_EQ(m.takePresses(0), 0);
  EXPECT_EQ(m.takePresses(1), 1);
  EXPECT_EQ(m.takeReleases(0), 2);
  // A bit mask, not a count: button 1 is still held, giving 1 << 1 = 2, while button 0 was
  // released.
  EXPECT_EQ(m.buttonsDown(), 2);
  m.button(1, true);  // still held: no new press
  EXPECT_EQ(m.takePresses(1), 0);
}

TEST(MouseDriver, LimitsHoldThePointer) {
  struct Case {
    int x1, y1, x2, y2, moveX, moveY, wantX, wantY;
  } cases[] = {
      {480, 320, 500, 333, 10, 10, 480, 320},   {480, 320, 500, 333, 600, 400, 500, 333},
      {300, 322, 320, 337, 310, 330, 310, 330}, {1, 1, 640, 480, 0, 0, 1, 1},
      {1, 1, 640, 480, 700, 900, 639, 479},  // limits past the screen stop at its edge
  };
  for (const auto& c : cases) {
    pc::Mouse m(true);
    m.reset();
    m.limitX(c.x1, c.x2);
    m.limitY(c.y1, c.y2);
    m.moveTo(c.moveX, c.moveY);
    EXPECT_EQ(m.x(), c.wantX);
    EXPECT_EQ(m.y(), c.wantY);
  }
  pc::Mouse m(true);
  m.reset();
  m.setPosition(100, 100);
  m.limitX(200, 300);  // moved inside at once
  EXPECT_EQ(m.x(), 200);
}

TEST(MouseDriver, PointerIsComposedNotDrawnIntoDisplayMemory) {
  pc::Machine machine(pc::MachineConfig{}, nullptr);
  machine.vga.setMode(pc::VideoMode::Graphics640x480);
  pc::Mouse& m = machine.mouse;
  m.reset();
  pc::PointerShape s;
  s.hotX = 0;
  s.hotY = 0;
  s.screenMask.fill(0x0000);
  s.cursorMask.fill(0x8000);  // leftmost column: colour 15, the rest: 0
  m.setShape(s);
  m.setPosition(10, 20);
  m.show();
  std::vector<uint32_t> rgb;
  int w, h;
  // Must come before compose, which lays the pointer over the finished picture in rgb.
  machine.vga.render(rgb, w, h);
  m.compose(machine.vga, rgb);
  EXPECT_EQ(machine.vga.pixel(10, 20), 0);  // display memory untouched
  const pc::Rgb6 white = machine.vga.paletteEntry(15);
  // Widens each 6-bit palette level to 8 bits by repeating its top bits below, so 63 becomes 252 |
  // 3 = 255 and 0 stays 0.
  uint32_t want = static_cast<uint32_t>((white.r << 2 | white.r >> 4) << 16 | (white.g << 2 | white.g >> 4) << 8 |
                                        (white.b << 2 | white.b >> 4));
  EXPECT_EQ(rgb[20 * 640 + 10], want);
}

}  // namespace
