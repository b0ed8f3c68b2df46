// The mouse driver, with the semantics of interrupt 33h functions 0-9.
//
// The driver keeps the pointer's position (clamped to its limits and to the
// screen), a hide counter (visible only at 0; show never raises it above 0),
// per-button press and release counters that reading clears, and the
// graphics pointer shape. The pointer is never drawn into display memory:
// the presenter composes it over the picture (compose()), so saving and
// restoring screen blocks can never see it.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace pc {

class Vga;

struct PointerShape {
  int hotX = 0, hotY = 0;
  std::array<uint16_t, 16> screenMask{};
  std::array<uint16_t, 16> cursorMask{};
};

class Mouse {
 public:
  explicit Mouse(bool present);

  bool present() const { return present_; }

  // Function 0: reset. Returns the number of buttons, 0 without a driver.
  int reset();
  // Functions 1 and 2.
  void show();
  void hide();
  bool visible() const { return present_ && hideCount_ == 0; }
  // Function 3: position and the buttons held now (bit 0 left, bit 1 right).
  int x() const { return x_; }
  int y() const { return y_; }
  int buttonsDown() const { return down_; }
  // Function 4.
  void setPosition(int x, int y);
  // Function 5: presses of `button` (0 left, 1 right) since the last read;
  // reading clears the count. Function 6 likewise for releases.
  int takePresses(int button);
  int takeReleases(int button);
  // Functions 7 and 8: limits; the pointer is moved inside at once.
  void limitX(int lo, int hi);
  void limitY(int lo, int hi);
  // Function 9.
  void setShape(const PointerShape& s) {
    shape_ = s;
    ++changes_;
  }
  const PointerShape& shape() const { return shape_; }

  // ---- The hardware side, driven by the host ----
  void moveTo(int x, int y);  // absolute hand position; limits applied
  void button(int button, bool down);

  // Composes the pointer over a rendered 640 x 480 picture of `vga`
  // (0x00RRGGBB), with the driver's XOR/AND rule applied to palette indices.
  void compose(const Vga& vga, std::vector<uint32_t>& rgb) const;
  // Bumped whenever what the pointer looks like or where it is changes.
  uint64_t changeCount() const { return changes_; }

 private:
  void clamp();

  bool present_;
  int x_ = 320, y_ = 240;
  int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 479;
  int hideCount_ = -1;
  int down_ = 0;
  int presses_[2] = {0, 0};
  int releases_[2] = {0, 0};
  PointerShape shape_;
  uint64_t changes_ = 0;
};

}  // namespace pc
