// A headless machine with one program state on it, set up the way start-up
// leaves it for the main screen: graphics mode, fonts, the hit table. Input
// is fed through the scripted host.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flow/state.h"
#include "pc/machine.h"
#include "support/scripted_host.h"
#include "toolkit/buttons.h"
#include "toolkit/display.h"
#include "toolkit/text.h"

namespace testsupport {

struct ProgramRig {
  ScriptedHost host;
  pc::Machine m;
  quib::State s;

  explicit ProgramRig(pc::MachineConfig config = {}, std::string tail = "") : m(config, &host), s(m, std::move(tail)) {
    quib::SetGraphicsMode(s);
    quib::GetRomFonts(s, s.fontRefs);
    quib::FillHitRects(s);
  }

  // Every pixel of the screen, row by row.
  std::vector<uint8_t> snapshot() const {
    std::vector<uint8_t> p;
    p.reserve(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) p.push_back(m.vga.pixel(x, y));
    return p;
  }
  // The pixels of a rectangle (inclusive), row by row.
  std::vector<uint8_t> region(int x1, int y1, int x2, int y2) const {
    std::vector<uint8_t> p;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) p.push_back(m.vga.pixel(x, y));
    return p;
  }
  uint8_t px(int x, int y) const { return m.vga.pixel(x, y); }
};

// The pixels of one glyph of an 8-pixel-wide font as a 0/1 test.
inline bool GlyphBit(const uint8_t* font, int height, uint8_t c, int col, int row) {
  return (font[c * height + row] >> (7 - col)) & 1;
}

}  // namespace testsupport
