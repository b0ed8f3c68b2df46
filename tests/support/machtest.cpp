/*
 * A small program for the emulated PC that exercises text output, graphics, keyboard and mouse,
 * then prints its totals.
 */
#include "support/machtest.h"

#include "pc/machine.h"

namespace testsupport {

int MachTestMain(pc::Machine& m, const std::string& tail) {
  std::string t = tail;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  m.print("MACHTEST tail: " + t + "\r\n");
  // rfind from position 0 matches only at the start, so "TEXT" later in the tail doesn't count.
  if (t.rfind("TEXT", 0) == 0) return 0;  // "TEXT ...": print the tail and end

  if (m.mouse.reset() == 0) {
    m.print("MACHTEST: no mouse\r\n");
    return 1;
  }
  m.vga.setMode(pc::VideoMode::Graphics640x480);
  // Sixteen colour bars and a frame.
  for (int c = 0; c < 16; ++c) m.vga.fillRect(c * 40, 400, c * 40 + 39, 479, static_cast<uint8_t>(c));
  m.vga.fillRect(0, 0, 639, 0, 15);
  m.vga.fillRect(0, 0, 0, 399, 15);
  m.vga.fillRect(639, 0, 639, 399, 15);
  m.vga.setCursor(0, 1);
  m.print("MACHTEST: type, click; Esc ends\r\n");
  m.mouse.show();
  int keys = 0, clicks = 0;
  for (;;) {
    pc::Key k;
    if (m.pollKey(k)) {
      // Esc leaves before the count, so it isn't among the keys reported.
      if (k.ascii == 27) break;
      ++keys;
      if (k.ascii >= 32) m.print(std::string(1, static_cast<char>(k.ascii)));
      if (k.ascii == 13) m.print("\r\n");
    }
    int left = 0, right = 0;
    m.mousePresses(left, right);
    if (left || right) {
      clicks += left + right;
      int x, y, b;
      m.mouseStatus(x, y, b);
      // The pointer is hidden while drawing, so that it doesn't disturb the pixels beneath it.
      // Several presses in one poll add to the total but draw one square, in the left button's
      // colour if both were pressed.
      m.mouse.hide();
      m.vga.fillRect(x - 2, y - 2, x + 2, y + 2, left ? 12 : 10);
      m.mouse.show();
    }
  }
  m.mouse.hide();
  m.vga.setMode(pc::VideoMode::Text80x25);
  m.print("MACHTEST done: " + std::to_string(keys) + " keys, " + std::to_string(clicks) + " clicks\r\n");
  return 0;
}

}  // namespace testsupport
