/*
 * Keeps the state of a DOS mouse pointer: program calls set its position, limits, shape and hide
 * count, while the host feeds in hand positions and button states. Both setPosition() and moveTo()
 * end in clamp(), which also counts the change. compose() then reads position, shape and
 * visibility and paints the pointer over a finished RGB picture, changing no state.
 */
#include "pc/mouse.h"

#include <algorithm>

#include "pc/vga.h"

namespace pc {

namespace {
// The driver's default graphics pointer: an arrow with its tip at (0, 0).
PointerShape DefaultShape() {
  // The hot spot keeps its default (0, 0). In row 1, screen 0x1FFF clears columns 0 to 2 and
  // cursor 0x4000 lights column 1 alone, which leaves an outline of index 0.
  PointerShape s;
  const uint16_t screen[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                               0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F};
  const uint16_t cursor[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                               0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};
  std::copy(screen, screen + 16, s.screenMask.begin());
  std::copy(cursor, cursor + 16, s.cursorMask.begin());
  return s;
}
}  // namespace

Mouse::Mouse(bool present) : present_(present), shape_(DefaultShape()) {}

// Leaves down_ alone, so a button held across a reset still counts its release later.
int Mouse::reset() {
  if (!present_) return 0;
  x_ = 320;
  y_ = 240;
  minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 479;
  hideCount_ = -1;
  presses_[0] = presses_[1] = releases_[0] = releases_[1] = 0;
  shape_ = DefaultShape();
  ++changes_;
  return 2;
}

void Mouse::show() {
  if (hideCount_ < 0) ++hideCount_;
  ++changes_;
}

// Hides nest: from 0, two hides give -2 and take two shows to undo.
void Mouse::hide() {
  --hideCount_;
  ++changes_;
}

void Mouse::setPosition(int x, int y) {
  x_ = x;
  y_ = y;
  clamp();
}

int Mouse::takePresses(int button) {
  if (button < 0 || button > 1) return 0;
  int n = presses_[button];
  presses_[button] = 0;
  return n;
}

int Mouse::takeReleases(int button) {
  if (button < 0 || button > 1) return 0;
  int n = releases_[button];
  releases_[button] = 0;
  return n;
}

void Mouse::limitX(int lo, int hi) {
  // std::clamp requires lo <= hi, so reversed limits are swapped.
  if (lo > hi) std::swap(lo, hi);
  minX_ = lo;
  maxX_ = hi;
  clamp();
}

void Mouse::limitY(int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);
  minY_ = lo;
  maxY_ = hi;
  clamp();
}

void Mouse::moveTo(int x, int y) {
  if (!present_) return;
  x_ = x;
  y_ = y;
  clamp();
}

// Counts changes of state only; a repeated report of the same state adds nothing.
void Mouse::button(int b, bool down) {
  if (!present_ || b < 0 || b > 1) return;
  int bit = 1 << b;
  bool was = (down_ & bit) != 0;
  if (down && !was) {
    down_ |= bit;
    if (presses_[b] < 32767) ++presses_[b];
  } else if (!down && was) {
    down_ &= ~bit;
    if (releases_[b] < 32767) ++releases_[b];
  }
}

void Mouse::clamp() {
  // The limits first, then the screen: a limit may lie past the last pixel
  // (programs free the pointer with 640 x 480), the pointer never does.
  x_ = std::clamp(x_, minX_, maxX_);
  y_ = std::clamp(y_, minY_, maxY_);
  x_ = std::clamp(x_, 0, Vga::kWidth - 1);
  y_ = std::clamp(y_, 0, Vga::kHeight - 1);
  ++changes_;
}

void Mouse::compose(const Vga& vga, std::vector<uint32_t>& rgb) const {
  if (!visible() || vga.mode() != VideoMode::Graphics640x480) return;
  const Palette& pal = vga.palette();
  for (int row = 0; row < 16; ++row) {
    int py = y_ - shape_.hotY + row;
    if (py < 0 || py >= Vga::kHeight) continue;
    for (int col = 0; col < 16; ++col) {
      int px = x_ - shape_.hotX + col;
      if (px < 0 || px >= Vga::kWidth) continue;
      bool sm = (shape_.screenMask[row] >> (15 - col)) & 1;
      bool cm = (shape_.cursorMask[row] >> (15 - col)) & 1;
      if (sm && !cm) continue;
      // With the screen bit clear the index is 0, or 15 if the cursor bit is set; with both set
      // the pixel is inverted, so 5 becomes 10.
      uint8_t idx = static_cast<uint8_t>((vga.pixel(px, py) & (sm ? 0x0F : 0)) ^ (cm ? 0x0F : 0));
      Rgb6 c = pal[idx];
      // Repeats the top two of 6 bits below them, so 63 becomes 255, not 252.
      auto up = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
      rgb[static_cast<size_t>(py) * Vga::kWidth + px] = up(c.r) << 16 | up(c.g) << 8 | up(c.b);
    }
  }
}

}  // namespace pc
