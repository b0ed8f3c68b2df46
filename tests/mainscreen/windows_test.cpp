// The Help, About and File Information windows: what they show while open,
// what closes them, and the screen given back afterwards.
#include "mainscreen/windows.h"

#include <gtest/gtest.h>

#include "support/program_rig.h"
#include "toolkit/input.h"

namespace {

using namespace quib;
using testsupport::GlyphBit;
using testsupport::ProgramRig;

constexpr uint64_t kMs = 1000;

enum class Window { About, Help, FileInfo };

struct Geometry {
  int x1, y1, x2, y2;      // covered
  int bx1, by1, bx2, by2;  // inner border
  int okX, okY;
  int pointerX, pointerY;
  int holdX1, holdY1, holdX2, holdY2;
  int button;
};

Geometry GeometryOf(Window w) {
  if (w == Window::FileInfo) return {100, 75, 540, 350, 105, 80, 535, 345, 295, 318, 320, 325, 300, 322, 320, 337, 99};
  return {
      100, 100, 540, 350, 105, 105, 535, 345, 475, 315, 500, 334, 480, 320, 500, 333, w == Window::About ? 100 : 104};
}

// What the test saw at one moment while the window was open.
struct Seen {
  std::vector<uint8_t> screen;
  int x = -1, y = -1;
  bool visible = false;
  uint8_t px(int x, int y) const { return screen[y * 640 + x]; }
};

struct WindowRig : ProgramRig {
  Seen seen;
  WindowRig() {
    MouseReset(s);  // the pointer is hidden, as the main screen's click handler leaves it
    // A busy background: every colour, changing from pixel to pixel.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) m.vga.putPixel(x, y, uint8_t((x / 3 + y * 5) & 15));
    // The three buttons that open the windows, in their released look.
    DrawTitleButton(s, 1, 1);
    PlaceButton(s, 308, 400, "Help");
    FillBox(s, 500, 0, 638, 20, 15);
    for (int b : {99, 100, 104}) DrawReleased(s, b);
  }
  // Looks at the screen and the pointer at `at`, after moving the hand to
  // (handX, handY) a little before.
  void look(uint64_t at, int handX = 5, int handY = 470) {
    host.move(at - 50 * kMs, handX, handY);
    host.at(at, [this](pc::Machine& mm) {
      seen.screen = snapshot();
      seen.x = mm.mouse.x();
      seen.y = mm.mouse.y();
      seen.visible = mm.mouse.visible();
    });
  }
  void open(Window w, int clickX = 30, int clickY = 10) {
    if (w == Window::About) ShowAboutWindow(s);
    if (w == Window::Help) ShowHelpWindow(s);
    if (w == Window::FileInfo) ShowFileInfoWindow(s, clickX, clickY);
  }
};

// Glyph pixels of `text` in colour; pixels between the strokes (rows 1-14,
// clear of neighbouring lines) in the background, the window's 0 unless
// told otherwise.
void ExpectText(const Seen& seen, const uint8_t* font, int height, int x, int y, const std::string& text,
                uint8_t colour, uint8_t background = 0) {
  int wrong = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < 8; ++col) {
        const int px = x + 8 * static_cast<int>(i) + col, py = y + row;
        if (GlyphBit(font, height, c, col, row)) {
          wrong += seen.px(px, py) != colour;
        } else if (row > 0 && row < height - 1) {
          wrong += seen.px(px, py) != background;
        }
      }
  }
  EXPECT_EQ(wrong, 0) << "text \"" << text << "\" at " << x << "," << y;
}

// The screen outside the tune-number box, which the music service redraws
// whenever it starts a tune.
std::vector<uint8_t> OutsideTuneBox(std::vector<uint8_t> screen) {
  for (int y = 450; y <= 474; ++y)
    for (int x = 160; x <= 200; ++x) screen[y * 640 + x] = 0xFF;
  return screen;
}

TEST(Windows, EachWindowCoversItsRectangleAndGivesItBackExactly) {
  for (Window w : {Window::About, Window::Help, Window::FileInfo}) {
    WindowRig r;
    const Geometry g = GeometryOf(w);
    const auto before = r.snapshot();
    r.look(300 * kMs, 10, 10);
    r.host.key(400 * kMs, 'a', 0x1E);
    r.open(w, 33, 44);
    EXPECT_GE(r.m.clock.now(), 400 * kMs);
    const Seen& seen = r.seen;
    ASSERT_FALSE(seen.screen.empty());

    // Open: the frame, the fill, the inner border, the "Ok" button.
    struct Probe {
      int x, y, colour;
    } probes[] = {
        {g.x1, g.y1, 7},
        {g.x2, g.y2, 7},
        {g.x1, g.y2, 7},
        {g.x2, g.y1, 7},
        {g.x1 + 1, g.y1 + 1, 0},
        {g.x2 - 1, g.y2 - 1, 0},
        {g.bx1, g.by1, 15},
        {g.bx2, g.by2, 15},
        {g.bx1, (g.by1 + g.by2) / 2, 15},
        {g.bx1 + 1, g.by1 + 1, 0},
        {g.okX, g.okY, 7},
        {g.okX + 31, g.okY + 25, 8},
        {g.okX + 1, g.okY + 1, 15},
        {g.okX + 5, g.okY + 21, 1},
    };
    for (const Probe& p : probes) EXPECT_EQ(seen.px(p.x, p.y), p.colour) << int(w) << " " << p.x << "," << p.y;
    EXPECT_EQ(seen.px(g.x1 - 1, g.y1), before[g.y1 * 640 + g.x1 - 1]);  // nothing outside
    EXPECT_EQ(seen.px(g.x2 + 1, g.y2), before[g.y2 * 640 + g.x2 + 1]);
    ExpectText(seen, r.m.vga.font8x16(), 16, g.okX + 9, g.okY + 6, "O", 4, 15);
    // The button that opened the window looks pressed meanwhile.
    const ButtonRect& b = r.s.hitRects[g.button];
    EXPECT_EQ(seen.px(b.x1, b.y1), 0);
    EXPECT_EQ(seen.px(b.x2, b.y2), 7);
    // The pointer shows and cannot leave the button: the hand went to (10, 10).
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.x, g.holdX1);
    EXPECT_EQ(seen.y, g.holdY1);
    EXPECT_GE(g.holdX1, g.okX + 4);
    EXPECT_LE(g.holdX2, g.okX + 31 - 4);
    EXPECT_GE(g.holdY1, g.okY + 4);
    EXPECT_LE(g.holdY2, g.okY + 21);

    // Closed: pixel for pixel as before, the pointer hidden again and free.
    EXPECT_EQ(OutsideTuneBox(r.snapshot()), OutsideTuneBox(before)) << int(w);
    EXPECT_FALSE(r.m.mouse.visible());
    EXPECT_EQ(r.m.bios.keysWaiting(), 0);  // the key was taken by the window
    r.m.mouse.moveTo(600, 450);
    EXPECT_EQ(r.m.mouse.x(), 600);
    EXPECT_EQ(r.m.mouse.y(), 450);
  }
}

TEST(Windows, PointerStartsOnOkAndFileInfoPutsItBack) {
  for (Window w : {Window::About, Window::Help, Window::FileInfo}) {
    WindowRig r;
    const Geometry g = GeometryOf(w);
    r.host.at(300 * kMs, [&](pc::Machine& m) {
      r.seen.x = m.mouse.x();
      r.seen.y = m.mouse.y();
    });
    r.host.click(400 * kMs, 0);
    SetPointerPos(r.s, 33, 44);
    r.open(w, 33, 44);
    // The limits hold the position they were set on: x at the right end.
    EXPECT_EQ(r.seen.x, std::min(g.pointerX, g.holdX2));
    EXPECT_EQ(r.seen.y, std::min(g.pointerY, g.holdY2));
    int x = 0, y = 0;
    GetPointerPos(r.s, x, y);
    if (w == Window::FileInfo) {
      EXPECT_EQ(x, 33);
      EXPECT_EQ(y, 44);
    } else {
      EXPECT_EQ(x, std::min(g.pointerX, g.holdX2));
    }
  }
}

TEST(Windows, AnyKeyOrEitherButtonCloses) {
  struct Case {
    const char* what;
    std::function<void(testsupport::ScriptedHost&, uint64_t)> input;
  } cases[] = {
      {"letter", [](auto& h, uint64_t t) { h.key(t, 'j', 0x24); }},
      {"Esc", [](auto& h, uint64_t t) { h.key(t, 27, 0x01); }},
      {"right arrow", [](auto& h, uint64_t t) { h.key(t, 0, 0x4D); }},
      {"left click", [](auto& h, uint64_t t) { h.click(t, 0); }},
      {"right click", [](auto& h, uint64_t t) { h.click(t, 1); }},
  };
  for (const Case& c : cases) {
    WindowRig r;
    c.input(r.host, 700 * kMs);
    ShowHelpWindow(r.s);
    EXPECT_GE(r.m.clock.now(), 700 * kMs) << c.what;
    EXPECT_LT(r.m.clock.now(), 710 * kMs) << c.what;
    EXPECT_EQ(r.m.bios.keysWaiting(), 0) << c.what;
  }
  // One key closes the window; a second one typed with it stays for the
  // main screen.
  WindowRig r;
  r.host.key(100 * kMs, 'a', 0x1E);
  r.host.key(100 * kMs, 'b', 0x30);
  ShowAboutWindow(r.s);
  EXPECT_EQ(GetKeyString(r.s), "b");
}

TEST(Windows, AboutAndHelpTexts) {
  {
    WindowRig r;
    r.look(300 * kMs);
    r.host.key(400 * kMs, ' ', 0x39);
    ShowAboutWindow(r.s);
    const uint8_t* f = r.m.vga.font8x16();
    struct Line {
      int y;
      const char* text;
    } lines[] = {
        {165, "continue to use WowII then please register it."},
        {195, "Support for Quib-Ma-Dunk, if there should be a need"},
        {210, "can be received from the PULSAR BBS.  Call anytime"},
        {225, "(612)-555-0142 or (612)-555-0187  **  2400-14400 **"},
        {240, "The PULSAR BBS is a totally FREE BBS.  No Fees!"},
        {255, "No Dues!  You pay nothing for access and we have"},
        {270, "around 5 Gigabyte on line.  Stop by, browse around,"},
        {285, "and let me know what you think about Quib-Ma-Dunk."},
        {300, "I'm always looking for ways to improve Quib!"},
    };
    for (const Line& l : lines) ExpectText(r.seen, f, 16, 110, l.y, l.text, 14);
    // The first three lines are empty: nothing between the border and y 165.
    for (int y = 106; y < 165; ++y)
      for (int x = 106; x < 535; ++x) ASSERT_EQ(r.seen.px(x, y), 0) << x << "," << y;
  }
  {
    WindowRig r;
    r.look(300 * kMs);
    r.host.key(400 * kMs, ' ', 0x39);
    ShowHelpWindow(r.s);
    const uint8_t* f = r.m.vga.font8x16();
    struct Line {
      int x, y;
      std::string text;
    } lines[] = {
        {110, 110, "TITLE - Tagging the Title box will show you some of"},
        {175, 125, "the information about the selected MOD file."},
        {110, 150, "(\x1B \x1A) - Moves the display window over to the next"},
        {175, 165, "set of MOD files if there are more."},
        {110, 185, "PLAY SONG - Plays the tagged MOD file(s)."},
        {110, 205, "CHANGE DIRECTORY - Change to a different directory."},
        {110, 225, "SETUP - Change the settings required for WOWII."},
        {110, 245, "HELP - You're reading it."},
        {110, 265, "QUIB - Shows current version and support information."},
        {110, 285, "NEW BACKGROUND TUNE - Change background tune 1-38"},
        {110, 305, "QUIT - Exit Quib-Ma-Dunk."},
    };
    for (const Line& l : lines) ExpectText(r.seen, f, 16, l.x, l.y, l.text, 14);
  }
}

std::string Name22(std::string base) {
  base.resize(22, ' ');
  return base;
}

TEST(Windows, FileInformationShowsTheHeaderValues) {
  struct Case {
    int count;
    int32_t size;
    std::string sizeText;
  } cases[] = {{31, 2108, "Size: 2k"}, {15, 1535, "Size: 1k"}, {15, 1536, "Size: 2k"}, {31, 250000, "Size: 244k"}};
  for (const Case& c : cases) {
    WindowRig r;
    r.s.modTitle[1] = std::string("Space Debris") + std::string(8, '\0');
    r.s.modFileSize = c.size;
    r.s.patternCount = 42;
    r.s.instrumentCount = c.count;
    for (int i = 1; i <= 31; ++i) r.s.instrumentNames[i] = Name22("inst " + std::to_string(i));
    r.s.instrumentNames[3] = std::string("A\0\x01\x7F\xDB\xB0z", 7) + std::string(15, '\0');  // bytes as glyphs
    r.look(300 * kMs);
    r.host.click(400 * kMs, 1);
    ShowFileInfoWindow(r.s, 30, 10);
    const uint8_t* f16 = r.m.vga.font8x16();
    const uint8_t* f8 = r.m.vga.font8x8();
    ExpectText(r.seen, f16, 16, 245, 85, "File Information", 7);
    ExpectText(r.seen, f16, 16, 110, 105, "Title: " + r.s.modTitle[1], 14);
    ExpectText(r.seen, f16, 16, 410, 105, c.sizeText, 14);
    ExpectText(r.seen, f16, 16, 110, 125, "Patterns: 42", 14);
    ExpectText(r.seen, f16, 16, 410, 125, "Instruments: " + std::to_string(c.count), 14);
    ExpectText(r.seen, f8, 8, 112, 145, "List of instruments -", 7);
    for (int i = 1; i <= c.count; ++i) {
      const std::string line = (i < 10 ? " " : "") + std::to_string(i) + ") " + r.s.instrumentNames[i];
      const int x = i <= 15 ? 110 : 320, y = i <= 15 ? 165 + 10 * (i - 1) : 145 + 10 * (i - 16);
      ExpectText(r.seen, f8, 8, x, y, line, 10);
    }
    // The closing parentheses line up: the third glyph of lines 9 and 10.
    ExpectText(r.seen, f8, 8, 126, 165 + 10 * 8, ")", 10);
    if (c.count == 15) {
      ExpectText(r.seen, f8, 8, 126, 165 + 10 * 9, ")", 10);
      // Nothing in the right column.
      for (int y = 145; y <= 305; ++y)
        for (int x = 320; x < 534; ++x) ASSERT_EQ(r.seen.px(x, y), 0) << x << "," << y;
    } else {
      ExpectText(r.seen, f8, 8, 336, 145, ")", 10);  // line 16 level with the heading
      ExpectText(r.seen, f8, 8, 336, 295, ")", 10);  // line 31
    }
  }
}

TEST(Windows, FileInformationBeforeAnyFileWasRead) {
  WindowRig r;
  r.look(300 * kMs);
  r.host.key(400 * kMs, 13, 0x1C);
  ShowFileInfoWindow(r.s, 30, 10);
  const uint8_t* f16 = r.m.vga.font8x16();
  ExpectText(r.seen, f16, 16, 110, 105, "Title: ", 14);
  ExpectText(r.seen, f16, 16, 410, 105, "Size: 0k", 14);
  ExpectText(r.seen, f16, 16, 110, 125, "Patterns: 0", 14);
  ExpectText(r.seen, f16, 16, 410, 125, "Instruments: 0", 14);
  for (int y = 155; y <= 310; ++y)
    for (int x = 106; x < 534; ++x) ASSERT_EQ(r.seen.px(x, y), 0) << x << "," << y;
}

}  // namespace

namespace {

// Real modules name their instruments with any byte: every byte of code
// page 437 shows as a glyph, the five symbols the 8 x 8 sources lack too.
TEST(Windows, EveryByteOfAnInstrumentNameShowsItsGlyph) {
  WindowRig r;
  r.s.instrumentCount = 31;
  for (int i = 1; i <= 31; ++i) r.s.instrumentNames[i] = std::string(22, '\0');
  // Line 1 holds the five.
  r.s.instrumentNames[1] = std::string("\x9E\xA9\xEC\xEF\xF0") + std::string(17, '\0');
  r.look(300 * kMs);
  r.host.click(400 * kMs, 1);
  ShowFileInfoWindow(r.s, 30, 10);
  for (int k = 0; k < 5; ++k) {
    const int x = 110 + 8 * (4 + k), y = 165;  // after " 1) "
    int inked = 0;
    for (int yy = y; yy < y + 8; ++yy)
      for (int xx = x; xx < x + 8; ++xx) inked += r.seen.px(xx, yy) == 10;
    EXPECT_GE(inked, 5) << "glyph " << k << " of the name is drawn";
  }
}

}  // namespace
