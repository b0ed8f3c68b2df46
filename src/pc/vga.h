// The VGA adapter and the parts of the video BIOS that programs use.
//
// Graphics are the 640 x 480 x 16 planar mode (BIOS mode 12h): four bit
// planes of 38 400 bytes each at A000h, written through the Sequencer Map
// Mask and the Graphics Controller's Set/Reset, Enable Set/Reset and Bit
// Mask with the latches loaded by every read (write mode 0). Only the
// registers a text renderer needs are modelled; other indices are stored
// and ignored. Besides that register path the adapter offers a plain
// per-pixel path, which is what a BIOS pixel write would give.
//
// Text is the 80 x 25 colour mode (BIOS mode 3): cells of character and
// attribute, shown with the 8 x 16 font.
//
// The palette is 16 entries of 6-bit red, green and blue. A change recolours
// everything at once; nothing in display memory changes. Every palette state
// is also queued for the presenter, stamped with the change count, so a flash
// shorter than a frame is still shown for one frame, and only with the
// display memory it was shown with.
//
// Fonts: the video BIOS fonts 8 x 8, 8 x 14 and 8 x 16 in code page 437,
// read from the console-data package's PSF files at start-up.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pc {

enum class VideoMode { Text80x25, Graphics640x480 };

struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;  // 0..63 each
  bool operator==(const Rgb6&) const = default;
};
using Palette = std::array<Rgb6, 16>;

// A palette as the program set it, and the adapter's change count just
// after (Vga::changeCount()).
struct PaletteState {
  Palette palette{};
  uint64_t at = 0;
};

// The standard 16-colour VGA default palette.
const Palette& DefaultPalette();

// A far address in the machine's ROM (segment:offset), as the video BIOS
// hands it out for its fonts.
struct FarAddress {
  uint16_t segment = 0, offset = 0;
};

class Vga {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kBytesPerLine = 80;
  static constexpr int kPlaneSize = 65536;  // the A000h window, one per plane
  static constexpr int kTextCols = 80;
  static constexpr int kTextRows = 25;

  Vga();

  // ---- Video BIOS (interrupt 10h) ----
  // AH=00h: set mode. Graphics: all pixels 0, default palette, registers at
  // their defaults. Text: blank cells of attribute 07h, cursor at 0,0.
  void setMode(VideoMode mode);
  VideoMode mode() const { return mode_; }
  // AX=1010h-style palette entry (index 0..15).
  void setPaletteEntry(int index, Rgb6 colour);
  Rgb6 paletteEntry(int index) const { return palette_[index & 15]; }
  const Palette& palette() const { return palette_; }
  void resetPalette();
  // AX=1130h: font address. bh = 1: the font of the current graphics mode
  // (8 x 16 in 640 x 480), 2: 8 x 14, 3: 8 x 8 (codes 0-127, F000:FA6E),
  // 4: 8 x 8 codes 128-255, 6: 8 x 16.
  FarAddress fontAddress(int bh) const;
  // Bytes of ROM at a far address, or nullptr when [addr, addr+len) is not
  // ROM. Fonts are the only ROM there is.
  const uint8_t* rom(FarAddress addr, size_t len) const;
  // Direct glyph tables: 256 glyphs each (the 8 x 8 one has all 256).
  const uint8_t* font8x8() const { return font8_.data(); }
  const uint8_t* font8x14() const { return font14_.data(); }
  const uint8_t* font8x16() const { return font16_.data(); }

  // AH=0Eh teletype output, in either mode: CR, LF, BS and BEL are acted
  // on, other bytes are drawn at the cursor, which advances and wraps; the
  // screen scrolls at the bottom. In graphics the cell is 8 x 16 (30 rows),
  // `colour` is the foreground and the background is left as it is.
  void teletype(uint8_t ch, uint8_t colour = 7);
  void setCursor(int col, int row);
  int cursorCol() const { return curCol_; }
  int cursorRow() const { return curRow_; }
  // Text clear of the whole screen (attribute 07h) or graphics clear to 0.
  void clearScreen();
  // Called with each line of teletype text as it is completed (LF), without
  // its line end. The headless host copies them to standard output.
  std::function<void(const std::string&)> onLine;

  // ---- Text mode cells (B800h) ----
  struct Cell {
    uint8_t ch = ' ', attr = 0x07;
  };
  Cell cell(int col, int row) const;
  void setCell(int col, int row, Cell c);
  // The text of one row, trailing blanks cut (for tests and transcripts).
  std::string rowText(int row) const;

  // ---- Registers and display memory ----
  bool handlesPort(uint16_t port) const;
  void out8(uint16_t port, uint8_t value);
  uint8_t in8(uint16_t port);
  // Graphics display memory at A000:offset; offsets past the 64 KiB window
  // are ignored (reads give FFh) and never touch anything else.
  uint8_t readMem(uint32_t offset);
  void writeMem(uint32_t offset, uint8_t value);

  // ---- Per-pixel path (graphics mode); off-screen pixels are ignored ----
  void putPixel(int x, int y, uint8_t colour);
  uint8_t pixel(int x, int y) const;                              // 0 off screen
  void fillRect(int x1, int y1, int x2, int y2, uint8_t colour);  // clipped, any corner order

  // ---- Presentation ----
  // Bumped by every write to display memory, a text cell or the palette.
  uint64_t changeCount() const { return changes_; }
  // The picture as 0x00RRGGBB pixels: 640 x 480 in graphics, 640 x 400
  // (8 x 16 cells) in text. With `pal` a different palette is applied.
  void render(std::vector<uint32_t>& out, int& width, int& height, const Palette* pal = nullptr) const;
  // The same for the pixel rows [top, bottom) only, into a picture that
  // `out` already holds (other rows are left as they are); an `out` of
  // another size gets the whole picture.
  void render(std::vector<uint32_t>& out, int& width, int& height, const Palette* pal, int top, int bottom) const;
  // The presenter's record of what it showed: one flag per pixel row of the
  // picture, set for each row whose display memory or text cells differ
  // from the last call (every row after a mode change, and at the first
  // call). The palette is not part of it.
  void takeDirtyRows(std::vector<uint8_t>& dirty);
  int pictureHeight() const;  // 480 in graphics, 400 in text
  // Palette states set since the last call, oldest first (the latest 16),
  // appended to `out`; no allocation once `out` has room for them.
  void takePaletteStates(std::vector<PaletteState>& out);
  // The same as a list of palettes.
  std::deque<Palette> takePaletteHistory();
  // The change count of the last write to display memory or a text cell
  // (or mode set). A palette state stamped later than this was shown with
  // the display memory as it is now; an earlier one was not.
  uint64_t lastMemoryChange() const { return lastMemoryChange_; }

  // Register values, for tests.
  uint8_t seqReg(int index) const { return seq_[index & 7]; }
  uint8_t gcReg(int index) const { return gc_[index & 15]; }

 private:
  void loadFonts();
  void scrollUp();
  void drawGraphicsGlyph(int col, int row, uint8_t ch, uint8_t colour);
  void notePalette();
  void noteMemory() { lastMemoryChange_ = ++changes_; }
  void completeLine();

  VideoMode mode_ = VideoMode::Text80x25;
  std::vector<uint8_t> planes_[4];
  uint8_t latch_[4] = {0, 0, 0, 0};
  uint8_t seqIndex_ = 0, gcIndex_ = 0;
  uint8_t seq_[8] = {};
  uint8_t gc_[16] = {};
  uint8_t dacWriteIndex_ = 0, dacReadIndex_ = 0, dacComponent_ = 0;
  uint8_t dacReadComponent_ = 0;
  uint8_t dacPending_[3] = {0, 0, 0};  // a colour being written, committed at its third component
  uint8_t statusReads_ = 0;            // 3DAh: the retrace bits alternate with every read
  Palette palette_{};
  static constexpr size_t kPaletteStates = 16;
  std::array<PaletteState, kPaletteStates> paletteStates_{};  // a ring: paletteCount_ from paletteFirst_
  size_t paletteFirst_ = 0, paletteCount_ = 0;
  std::vector<Cell> text_;
  int curCol_ = 0, curRow_ = 0;
  std::string pendingLine_;
  std::vector<uint8_t> font8_, font14_, font16_;
  uint64_t changes_ = 0, lastMemoryChange_ = 0;
  // What takeDirtyRows last saw.
  VideoMode shownMode_ = VideoMode::Text80x25;
  std::vector<uint8_t> shownPlanes_;
  std::vector<Cell> shownText_;
};

}  // namespace pc
