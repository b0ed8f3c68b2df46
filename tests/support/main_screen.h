// What tests know of the main screen: where the file cells are, whether the
// main screen is showing, and keystrokes written out for comparison.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace testsupport {

// The left edge of each of the eight columns of twelve file cells (index 1-8),
// and the top of a cell's row.
inline constexpr int kCellColumnX[9] = {0, 12, 89, 168, 247, 326, 405, 484, 563};
inline int CellLeft(int cell) { return kCellColumnX[(cell - 1) / 12 + 1]; }
inline int CellTop(int cell) { return 34 + 27 * ((cell - 1) % 12); }
// A point well inside file cell `cell` (1-96) of the page: where a user clicks.
inline int CellX(int cell) { return CellLeft(cell) + 20; }
inline int CellY(int cell) { return CellTop(cell) + 6; }

// The main screen in its start-up colours: the graphics mode, the grey
// title bar and button row, the black message line and the dark blue
// background colour.
inline bool MainScreenShown(pc::Machine& m) {
  return m.vga.mode() == pc::VideoMode::Graphics640x480 && m.vga.pixel(300, 25) == 7 && m.vga.pixel(1, 400) == 7 &&
         m.vga.pixel(300, 357) == 0 && m.vga.paletteEntry(0) == pc::Rgb6{0, 0, 33};
}

// Keystrokes as "AA:SS " (ASCII and scan code in hex) each.
inline std::string Keys(const std::vector<pc::Key>& keys) {
  std::string out;
  for (const pc::Key& k : keys) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X:%02X ", k.ascii, k.scan);
    out += buf;
  }
  return out;
}

}  // namespace testsupport
