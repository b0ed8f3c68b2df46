// Mouse (interrupt 33h), keyboard (interrupt 16h and the BIOS data area)
// and waits counted in clock ticks.
#include "toolkit/input.h"

#include <array>

#include "pc/machine.h"
#include "toolkit/toolkit.h"

namespace quib {

namespace {

// The scan code of the US-keyboard key that types each character code;
// 0 where no key types it (NUL, DEL and everything above 127).
constexpr std::array<uint8_t, 256> MakeScanCodeTable() {
  std::array<uint8_t, 256> t{};
  constexpr uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = kLetterScanCodes[i];
    t['a' + i] = kLetterScanCodes[i];
    t[1 + i] = kLetterScanCodes[i];  // Ctrl+letter: carriage return (13) is Ctrl+M
  }
  t[27] = 0x1A;
  t[28] = 0x2B;
  t[29] = 0x1B;
  t[30] = 0x07;
  t[31] = 0x0C;
  for (int d = 1; d <= 9; ++d) t['0' + d] = static_cast<uint8_t>(0x01 + d);
  t['0'] = 0x0B;
  const struct {
    char c;
    uint8_t scan;
  } punct[] = {{' ', 0x39},  {'!', 0x02}, {'"', 0x28}, {'#', 0x04},  {'$', 0x05}, {'%', 0x06}, {'&', 0x08},
               {'\'', 0x28}, {'(', 0x0A}, {')', 0x0B}, {'*', 0x09},  {'+', 0x0D}, {',', 0x33}, {'-', 0x0C},
               {'.', 0x34},  {'/', 0x35}, {':', 0x27}, {';', 0x27},  {'<', 0x33}, {'=', 0x0D}, {'>', 0x34},
               {'?', 0x35},  {'@', 0x03}, {'[', 0x1A}, {'\\', 0x2B}, {']', 0x1B}, {'^', 0x07}, {'_', 0x0C},
               {'`', 0x29},  {'{', 0x1A}, {'|', 0x2B}, {'}', 0x1B},  {'~', 0x29}};
  for (const auto& p : punct) t[static_cast<uint8_t>(p.c)] = p.scan;
  return t;
}

constexpr std::array<uint8_t, 256> kScanCodeTable = MakeScanCodeTable();

// The arrow, shape 1: its tip one pixel right of and one above the top-left
// corner of the masks.
constexpr pc::PointerShape kArrow{
    1,
    -1,
    {0x9FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F, 0x803F, 0x801F, 0x800F, 0x8007, 0x807F, 0x887F, 0xBC3F,
     0xFC3F, 0xFE3F},
    {0x0000, 0x2000, 0x3000, 0x3800, 0x3C00, 0x3E00, 0x3F00, 0x3F80, 0x3FC0, 0x3FE0, 0x3F00, 0x2300, 0x0300, 0x0180,
     0x0180, 0x0000},
};

// The keyboard buffer's 15 usable words (one stays free so that a full
// buffer differs from an empty one).
constexpr int kMaxStuffedKeys = 15;

}  // namespace

int MouseReset(Toolkit& s) { return s.m.mouse.reset(); }

void ShowPointer(Toolkit& s) { s.m.mouse.show(); }

void HidePointer(Toolkit& s) { s.m.mouse.hide(); }

void GetPointerPos(Toolkit& s, int& x, int& y) {
  int buttons = 0;
  s.m.mouseStatus(x, y, buttons);
}

void SetPointerPos(Toolkit& s, int x, int y) { s.m.mouse.setPosition(x, y); }

void GetPresses(Toolkit& s, int& left, int& right) { s.m.mousePresses(left, right); }

void LimitPointer(Toolkit& s, int x1, int y1, int x2, int y2) {
  s.m.mouse.limitX(x1, x2);
  s.m.mouse.limitY(y1, y2);
}

void SetPointerShape(Toolkit& s, int n) {
  // The arrow is the only shape the program has.
  if (n == 1) s.m.mouse.setShape(kArrow);
}

void PollKey(Toolkit& s, int& ascii, int& scan) {
  pc::Key k;
  if (s.m.pollKey(k)) {
    ascii = k.ascii;
    scan = k.scan;
  } else {
    ascii = 0;
    scan = 0;
  }
}

std::string GetKeyString(Toolkit& s) {
  pc::Key k;
  if (!s.m.pollKey(k)) return {};
  if (k.ascii == 0) return std::string(1, '\0') + static_cast<char>(k.scan);
  return std::string(1, static_cast<char>(k.ascii));
}

void StuffKeyboard(Toolkit& s, std::string_view text) {
  if (text.empty()) return;
  // The buffer and both pointers are written in one go (interrupts off on
  // the real machine): no keystroke can arrive in between here.
  pc::Bios& bios = s.m.bios;
  bios.poke16(pc::Bios::kHeadPtr, pc::Bios::kBufferStart);
  uint16_t at = pc::Bios::kBufferStart;
  int keys = 0;
  size_t i = 0;
  while (i < text.size() && keys < kMaxStuffedKeys) {
    const uint8_t c = static_cast<uint8_t>(text[i++]);
    uint16_t word;
    if (c != 0) {
      word = static_cast<uint16_t>(kScanCodeTable[c] << 8 | c);
    } else {
      // NUL and a scan code: an extended key. A NUL with nothing after it
      // stands for no key and is dropped.
      if (i >= text.size()) break;
      word = static_cast<uint16_t>(static_cast<uint8_t>(text[i++]) << 8);
    }
    bios.poke16(at, word);
    at += 2;
    ++keys;
  }
  bios.poke16(pc::Bios::kTailPtr, at);
}

void WaitSeconds(Toolkit& s, int n) {
  if (n <= 0) return;
  // Counted in changes of the low byte of the tick count at 40:6C. The
  // start value is read from the data area itself, so the first change is
  // the next tick; every later read of the count waits for the one after.
  uint8_t last = static_cast<uint8_t>(s.m.bios.ticks() & 0xFF);
  for (long changes = 18L * n; changes > 0; --changes) {
    uint8_t now;
    do {
      now = static_cast<uint8_t>(s.m.tickCount() & 0xFF);
    } while (now == last);
    last = now;
  }
}

}  // namespace quib
