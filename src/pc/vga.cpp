// The VGA adapter: planar display memory behind the Sequencer and Graphics
// Controller, the 80 x 25 text cells, the 16-entry palette with its DAC
// ports, the video BIOS services and fonts, and the conversion to RGB that
// the host presents.
#include "pc/vga.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/font.h"

namespace pc {

namespace {

// Sequencer and Graphics Controller register indices.
constexpr int kSeqMapMask = 2;
constexpr int kGcSetReset = 0;
constexpr int kGcEnableSetReset = 1;
constexpr int kGcColourCompare = 2;
constexpr int kGcDataRotate = 3;
constexpr int kGcReadMapSelect = 4;
constexpr int kGcMode = 5;
constexpr int kGcColourDontCare = 7;
constexpr int kGcBitMask = 8;

// Bytes of one plane that the 640 x 480 picture shows.
constexpr int kVisibleBytes = Vga::kBytesPerLine * Vga::kHeight;  // 38 400
// Teletype rows of 16 pixels in the graphics mode.
constexpr int kGraphicsRows = Vga::kHeight / 16;  // 30

// Where the video BIOS keeps its fonts. The 8 x 8 table of codes 0-127 sits
// at the address every PC BIOS has it; the rest lives in the adapter's own
// ROM at C000h.
constexpr FarAddress kRom8Low{0xF000, 0xFA6E};
constexpr FarAddress kRom14{0xC000, 0x1000};
constexpr FarAddress kRom16{0xC000, 0x2000};
constexpr FarAddress kRom8High{0xC000, 0x3000};

uint32_t linear(FarAddress a) { return uint32_t(a.segment) * 16 + a.offset; }

uint32_t expand6(uint8_t v) {
  v &= 63;
  return uint32_t(v << 2 | v >> 4);
}

uint32_t toRgb(Rgb6 c) { return expand6(c.r) << 16 | expand6(c.g) << 8 | expand6(c.b); }

uint8_t rotateRight(uint8_t v, int n) {
  n &= 7;
  return n ? uint8_t(v >> n | v << (8 - n)) : v;
}

}  // namespace

const Palette& DefaultPalette() {
  static const Palette p = {{
      {0, 0, 0},
      {0, 0, 42},
      {0, 42, 0},
      {0, 42, 42},
      {42, 0, 0},
      {42, 0, 42},
      {42, 21, 0},
      {42, 42, 42},
      {21, 21, 21},
      {21, 21, 63},
      {21, 63, 21},
      {21, 63, 63},
      {63, 21, 21},
      {63, 21, 63},
      {63, 63, 21},
      {63, 63, 63},
  }};
  return p;
}

Vga::Vga() {
  for (auto& p : planes_) p.assign(kPlaneSize, 0);
  text_.assign(kTextCols * kTextRows, Cell{});
  loadFonts();
  palette_ = DefaultPalette();
  seq_[kSeqMapMask] = 0x0F;
  gc_[kGcBitMask] = 0xFF;
}

void Vga::loadFonts() {
  const BiosFonts& f = InstalledBiosFonts();
  font8_ = f.f8;
  font14_ = f.f14;
  font16_ = f.f16;
}

// ---- Video BIOS ----

void Vga::setMode(VideoMode mode) {
  mode_ = mode;
  std::memset(seq_, 0, sizeof seq_);
  std::memset(gc_, 0, sizeof gc_);
  seq_[kSeqMapMask] = 0x0F;
  gc_[kGcBitMask] = 0xFF;
  seqIndex_ = gcIndex_ = 0;
  std::memset(latch_, 0, sizeof latch_);
  clearScreen();
  resetPalette();
}

void Vga::setPaletteEntry(int index, Rgb6 colour) {
  // The DAC keeps six bits per component.
  palette_[index & 15] = Rgb6{uint8_t(colour.r & 63), uint8_t(colour.g & 63), uint8_t(colour.b & 63)};
  notePalette();
}

void Vga::resetPalette() {
  palette_ = DefaultPalette();
  notePalette();
}

void Vga::notePalette() {
  // The presenter takes the states every frame; keep only the latest ones
  // if nobody does.
  paletteStates_[(paletteFirst_ + paletteCount_) % kPaletteStates] = PaletteState{palette_, ++changes_};
  if (paletteCount_ < kPaletteStates)
    ++paletteCount_;
  else
    paletteFirst_ = (paletteFirst_ + 1) % kPaletteStates;
}

void Vga::takePaletteStates(std::vector<PaletteState>& out) {
  for (size_t i = 0; i < paletteCount_; ++i) out.push_back(paletteStates_[(paletteFirst_ + i) % kPaletteStates]);
  paletteFirst_ = paletteCount_ = 0;
}

std::deque<Palette> Vga::takePaletteHistory() {
  std::vector<PaletteState> states;
  takePaletteStates(states);
  std::deque<Palette> out;
  for (const PaletteState& s : states) out.push_back(s.palette);
  return out;
}

FarAddress Vga::fontAddress(int bh) const {
  switch (bh) {
    case 0:  // interrupt 1Fh: the upper half of the 8 x 8 set
    case 4:
      return kRom8High;
    case 1:  // interrupt 43h: the font of the graphics mode, 8 x 16 in 640 x 480
    case 6:
      return kRom16;
    case 2:
      return kRom14;
    case 3:
      return kRom8Low;
    default:
      return {};
  }
}

const uint8_t* Vga::rom(FarAddress addr, size_t len) const {
  struct Table {
    FarAddress at;
    const uint8_t* data;
    size_t size;
  };
  const Table tables[] = {
      {kRom8Low, font8_.data(), 1024},
      {kRom8High, font8_.data() + 1024, 1024},
      {kRom14, font14_.data(), font14_.size()},
      {kRom16, font16_.data(), font16_.size()},
  };
  uint64_t start = linear(addr);
  for (const Table& t : tables) {
    uint64_t base = linear(t.at);
    if (start >= base && start < base + t.size && len <= base + t.size - start) return t.data + (start - base);
  }
  return nullptr;
}

// ---- Teletype ----

void Vga::setCursor(int col, int row) {
  int rows = mode_ == VideoMode::Graphics640x480 ? kGraphicsRows : kTextRows;
  col = std::clamp(col, 0, kTextCols - 1);
  row = std::clamp(row, 0, rows - 1);
  // The graphics line buffer belongs to one row.
  if (row != curRow_) pendingLine_.clear();
  curCol_ = col;
  curRow_ = row;
}

void Vga::clearScreen() {
  if (mode_ == VideoMode::Graphics640x480)
    for (auto& p : planes_) std::fill(p.begin(), p.end(), 0);
  else
    std::fill(text_.begin(), text_.end(), Cell{});
  curCol_ = curRow_ = 0;
  pendingLine_.clear();
  noteMemory();
}

// The line the cursor is on is finished: hand it to the listener. In text
// mode the row's cells are the line, so text that a program placed in the
// cells directly is caught as well; in graphics the glyphs cannot be read
// back, so the characters teletyped on the row are kept in pendingLine_.
void Vga::completeLine() {
  std::string line;
  if (mode_ == VideoMode::Text80x25) {
    line = rowText(curRow_);
  } else {
    line = pendingLine_;
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  pendingLine_.clear();
  if (onLine) onLine(line);
}

void Vga::scrollUp() {
  if (mode_ == VideoMode::Text80x25) {
    std::move(text_.begin() + kTextCols, text_.end(), text_.begin());
    std::fill(text_.end() - kTextCols, text_.end(), Cell{});
  } else {
    constexpr int kRowBytes = 16 * kBytesPerLine;
    for (auto& p : planes_) {
      std::memmove(p.data(), p.data() + kRowBytes, kVisibleBytes - kRowBytes);
      std::memset(p.data() + kVisibleBytes - kRowBytes, 0, kRowBytes);
    }
  }
  noteMemory();
}

void Vga::drawGraphicsGlyph(int col, int row, uint8_t ch, uint8_t colour) {
  // Foreground pixels only; with bit 7 of the colour set the BIOS XORs them
  // onto the picture instead.
  const uint8_t* glyph = &font16_[size_t(ch) * 16];
  bool xorMode = colour & 0x80;
  for (int r = 0; r < 16; ++r) {
    uint8_t bits = glyph[r];
    if (!bits) continue;
    size_t at = size_t(row * 16 + r) * kBytesPerLine + col;
    for (int p = 0; p < 4; ++p) {
      uint8_t& b = planes_[p][at];
      bool on = colour & (1 << p);
      if (xorMode)
        b ^= on ? bits : 0;
      else
        b = on ? uint8_t(b | bits) : uint8_t(b & ~bits);
    }
  }
  noteMemory();
}

void Vga::teletype(uint8_t ch, uint8_t colour) {
  bool graphics = mode_ == VideoMode::Graphics640x480;
  int rows = graphics ? kGraphicsRows : kTextRows;
  auto newLine = [&] {
    if (++curRow_ >= rows) {
      curRow_ = rows - 1;
      scrollUp();
    }
  };
  switch (ch) {
    case '\r':
      curCol_ = 0;
      return;
    case '\n':
      completeLine();
      newLine();
      return;
    case 8:  // backspace: the cursor moves, nothing is erased
      if (curCol_ > 0) --curCol_;
      return;
    case 7:  // bell: no speaker here
      return;
    default:
      break;
  }
  if (graphics) {
    drawGraphicsGlyph(curCol_, curRow_, ch, colour);
    if (pendingLine_.size() <= size_t(curCol_)) pendingLine_.resize(curCol_ + 1, ' ');
    pendingLine_[curCol_] = char(ch);
  } else {
    Cell& c = text_[curRow_ * kTextCols + curCol_];
    c.ch = ch;  // teletype keeps the cell's attribute
    noteMemory();
  }
  if (++curCol_ >= kTextCols) {
    // A full line: it is complete even without a line end.
    completeLine();
    curCol_ = 0;
    newLine();
  }
}

// ---- Text cells ----

Vga::Cell Vga::cell(int col, int row) const {
  if (col < 0 || col >= kTextCols || row < 0 || row >= kTextRows) return {};
  return text_[row * kTextCols + col];
}

void Vga::setCell(int col, int row, Cell c) {
  if (col < 0 || col >= kTextCols || row < 0 || row >= kTextRows) return;
  text_[row * kTextCols + col] = c;
  noteMemory();
}

std::string Vga::rowText(int row) const {
  if (row < 0 || row >= kTextRows) return {};
  std::string s;
  for (int c = 0; c < kTextCols; ++c) {
    uint8_t ch = text_[row * kTextCols + c].ch;
    s += ch ? char(ch) : ' ';  // a NUL cell shows as a blank
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---- Ports ----

bool Vga::handlesPort(uint16_t port) const { return port >= 0x3C0 && port <= 0x3DF; }

void Vga::out8(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C4:
      seqIndex_ = value;
      break;
    case 0x3C5:
      seq_[seqIndex_ & 7] = value;
      break;
    case 0x3CE:
      gcIndex_ = value;
      break;
    case 0x3CF:
      gc_[gcIndex_ & 15] = value;
      break;
    case 0x3C7:  // DAC read index
      dacReadIndex_ = value;
      dacReadComponent_ = 0;
      break;
    case 0x3C8:  // DAC write index
      dacWriteIndex_ = value;
      dacComponent_ = 0;
      break;
    case 0x3C9:
      // Red, green, blue; the colour takes effect with its third
      // component and the index moves on. Only the 16 entries the picture
      // uses are modelled; writes to the others are accepted and dropped.
      dacPending_[dacComponent_] = value & 63;
      if (++dacComponent_ == 3) {
        dacComponent_ = 0;
        if (dacWriteIndex_ < 16) setPaletteEntry(dacWriteIndex_, Rgb6{dacPending_[0], dacPending_[1], dacPending_[2]});
        ++dacWriteIndex_;
      }
      break;
    default:  // attribute controller, miscellaneous output, CRTC: not modelled
      break;
  }
}

uint8_t Vga::in8(uint16_t port) {
  switch (port) {
    case 0x3C4:
      return seqIndex_;
    case 0x3C5:
      return seq_[seqIndex_ & 7];
    case 0x3CE:
      return gcIndex_;
    case 0x3CF:
      return gc_[gcIndex_ & 15];
    case 0x3C8:
      return dacWriteIndex_;
    case 0x3C9: {
      uint8_t v = 0;
      if (dacReadIndex_ < 16) {
        const Rgb6& c = palette_[dacReadIndex_];
        v = dacReadComponent_ == 0 ? c.r : dacReadComponent_ == 1 ? c.g : c.b;
      }
      if (++dacReadComponent_ == 3) {
        dacReadComponent_ = 0;
        ++dacReadIndex_;
      }
      return v;
    }
    case 0x3DA:
    case 0x3BA:
      // Input status 1: bit 3 vertical retrace, bit 0 display disabled.
      // They alternate from read to read, so a program that waits for the
      // start or the end of a retrace never waits long.
      return (statusReads_++ & 1) ? 0x09 : 0x00;
    default:
      return 0xFF;
  }
}

// ---- Display memory ----

uint8_t Vga::readMem(uint32_t offset) {
  if (offset >= uint32_t(kPlaneSize)) return 0xFF;
  for (int p = 0; p < 4; ++p) latch_[p] = planes_[p][offset];
  if (gc_[kGcMode] & 0x08) {
    // Read mode 1: a bit is set where the pixel matches the colour compare
    // register in the planes that "colour don't care" selects.
    uint8_t match = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if (!(gc_[kGcColourDontCare] & (1 << p))) continue;
      uint8_t want = (gc_[kGcColourCompare] & (1 << p)) ? 0xFF : 0x00;
      match &= uint8_t(~(latch_[p] ^ want));
    }
    return match;
  }
  return latch_[gc_[kGcReadMapSelect] & 3];
}

void Vga::writeMem(uint32_t offset, uint8_t value) {
  if (offset >= uint32_t(kPlaneSize)) return;
  const int writeMode = gc_[kGcMode] & 3;
  const uint8_t rotated = rotateRight(value, gc_[kGcDataRotate] & 7);
  const int function = (gc_[kGcDataRotate] >> 3) & 3;  // replace, AND, OR, XOR
  uint8_t bitMask = gc_[kGcBitMask];
  if (writeMode == 3) bitMask &= rotated;
  for (int p = 0; p < 4; ++p) {
    if (!(seq_[kSeqMapMask] & (1 << p))) continue;
    const uint8_t bit = uint8_t(1 << p);
    if (writeMode == 1) {  // the latches are copied as they are
      planes_[p][offset] = latch_[p];
      continue;
    }
    uint8_t data;
    if (writeMode == 0)
      data = (gc_[kGcEnableSetReset] & bit) ? ((gc_[kGcSetReset] & bit) ? 0xFF : 0x00) : rotated;
    else if (writeMode == 2)
      data = (value & bit) ? 0xFF : 0x00;
    else
      data = (gc_[kGcSetReset] & bit) ? 0xFF : 0x00;
    switch (function) {
      case 1:
        data &= latch_[p];
        break;
      case 2:
        data |= latch_[p];
        break;
      case 3:
        data ^= latch_[p];
        break;
      default:
        break;
    }
    planes_[p][offset] = uint8_t((data & bitMask) | (latch_[p] & ~bitMask));
  }
  noteMemory();
}

// ---- Per-pixel path ----

void Vga::putPixel(int x, int y, uint8_t colour) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  size_t at = size_t(y) * kBytesPerLine + (x >> 3);
  uint8_t bit = uint8_t(0x80 >> (x & 7));
  for (int p = 0; p < 4; ++p) {
    if (colour & (1 << p))
      planes_[p][at] |= bit;
    else
      planes_[p][at] &= uint8_t(~bit);
  }
  noteMemory();
}

uint8_t Vga::pixel(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return 0;
  size_t at = size_t(y) * kBytesPerLine + (x >> 3);
  int shift = 7 - (x & 7);
  uint8_t c = 0;
  for (int p = 0; p < 4; ++p) c |= uint8_t(((planes_[p][at] >> shift) & 1) << p);
  return c;
}

void Vga::fillRect(int x1, int y1, int x2, int y2, uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kWidth - 1);
  y2 = std::min(y2, kHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  // A byte at a time: the partial bytes at either end are masked.
  const int b1 = x1 >> 3, b2 = x2 >> 3;
  const uint8_t firstMask = uint8_t(0xFF >> (x1 & 7));
  const uint8_t lastMask = uint8_t(0xFF << (7 - (x2 & 7)));
  for (int y = y1; y <= y2; ++y) {
    size_t row = size_t(y) * kBytesPerLine;
    for (int b = b1; b <= b2; ++b) {
      uint8_t mask = 0xFF;
      if (b == b1) mask &= firstMask;
      if (b == b2) mask &= lastMask;
      for (int p = 0; p < 4; ++p) {
        uint8_t& v = planes_[p][row + b];
        v = (colour & (1 << p)) ? uint8_t(v | mask) : uint8_t(v & ~mask);
      }
    }
  }
  // Whole teletype cells of the cursor's row that the fill covers are blank
  // now; so is their place in the line kept for the transcript (this is how
  // a line editor rubs out a character in graphics, where a blank glyph
  // would leave the old one showing).
  const int top = curRow_ * 16;
  if (mode_ == VideoMode::Graphics640x480 && y1 <= top && y2 >= top + 15)
    for (int c = (x1 + 7) / 8; c * 8 + 7 <= x2 && c < int(pendingLine_.size()); ++c) pendingLine_[c] = ' ';
  noteMemory();
}

// ---- Presentation ----

int Vga::pictureHeight() const { return mode_ == VideoMode::Graphics640x480 ? kHeight : kTextRows * 16; }

void Vga::takeDirtyRows(std::vector<uint8_t>& dirty) {
  const int height = pictureHeight();
  dirty.assign(size_t(height), 0);
  if (mode_ == VideoMode::Graphics640x480) {
    bool all = shownMode_ != mode_ || shownPlanes_.size() != size_t(4) * kVisibleBytes;
    if (all) shownPlanes_.assign(size_t(4) * kVisibleBytes, 0);
    for (int p = 0; p < 4; ++p) {
      const uint8_t* now = planes_[p].data();
      uint8_t* shown = shownPlanes_.data() + size_t(p) * kVisibleBytes;
      for (int y = 0; y < kHeight; ++y) {
        const size_t at = size_t(y) * kBytesPerLine;
        if (all || std::memcmp(now + at, shown + at, kBytesPerLine) != 0) {
          dirty[y] = 1;
          std::memcpy(shown + at, now + at, kBytesPerLine);
        }
      }
    }
  } else {
    bool all = shownMode_ != mode_ || shownText_.size() != text_.size();
    if (all) shownText_ = text_;
    for (int row = 0; row < kTextRows; ++row) {
      const Cell* now = &text_[size_t(row) * kTextCols];
      Cell* shown = &shownText_[size_t(row) * kTextCols];
      bool same = !all;
      for (int col = 0; col < kTextCols && same; ++col)
        same = now[col].ch == shown[col].ch && now[col].attr == shown[col].attr;
      if (same) continue;
      std::copy(now, now + kTextCols, shown);
      std::fill(dirty.begin() + row * 16, dirty.begin() + row * 16 + 16, 1);
    }
  }
  shownMode_ = mode_;
}

void Vga::render(std::vector<uint32_t>& out, int& width, int& height, const Palette* pal) const {
  render(out, width, height, pal, 0, kHeight);
}

void Vga::render(std::vector<uint32_t>& out, int& width, int& height, const Palette* pal, int top, int bottom) const {
  const Palette& use = pal ? *pal : palette_;
  uint32_t rgb[16];
  for (int i = 0; i < 16; ++i) rgb[i] = toRgb(use[i]);
  width = kWidth;
  height = pictureHeight();
  if (out.size() != size_t(kWidth) * height) {
    // A buffer of another picture's size gets the whole picture.
    out.resize(size_t(kWidth) * height);
    top = 0;
    bottom = height;
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, height);
  if (mode_ == VideoMode::Graphics640x480) {
    // Each plane byte spread to one bit per pixel byte (leftmost pixel, bit
    // 7, in the lowest byte), so the four planes give the eight colour
    // numbers of a byte's pixels in one word.
    static const auto spread = [] {
      std::array<uint64_t, 256> t{};
      for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) t[b] |= uint64_t((b >> (7 - k)) & 1) << (8 * k);
      return t;
    }();
    uint32_t* o = out.data() + size_t(top) * kWidth;
    for (int at = top * kBytesPerLine; at < bottom * kBytesPerLine; ++at, o += 8) {
      const uint64_t c = spread[planes_[0][at]] | spread[planes_[1][at]] << 1 | spread[planes_[2][at]] << 2 |
                         spread[planes_[3][at]] << 3;
      for (int k = 0; k < 8; ++k) o[k] = rgb[(c >> (8 * k)) & 15];
    }
    return;
  }
  // Text: 8 x 16 cells; foreground from the low nibble, background from the
  // next three bits (bit 7 would blink; it is not shown).
  for (int row = top / 16; row * 16 < bottom; ++row) {
    const int r1 = std::max(top - row * 16, 0), r2 = std::min(bottom - row * 16, 16);
    for (int col = 0; col < kTextCols; ++col) {
      const Cell& c = text_[row * kTextCols + col];
      uint32_t fg = rgb[c.attr & 15], bg = rgb[(c.attr >> 4) & 7];
      const uint8_t* glyph = &font16_[size_t(c.ch) * 16];
      for (int r = r1; r < r2; ++r) {
        uint32_t* o = &out[size_t(row * 16 + r) * kWidth + col * 8];
        for (int bit = 0; bit < 8; ++bit) o[bit] = (glyph[r] & (0x80 >> bit)) ? fg : bg;
      }
    }
  }
}

}  // namespace pc
