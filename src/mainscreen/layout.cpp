// The main screen's fixed parts: the "Title" button and field, the grid of
// 96 file cells, the program's name box, the settings panel, the page arrows
// and the menu buttons; and the looks of a file cell.
#include "mainscreen/layout.h"

#include <algorithm>
#include <string>

#include "flow/state.h"
#include "settings/dialog.h"
#include "toolkit/buttons.h"
#include "toolkit/display.h"
#include "toolkit/text.h"

namespace quib {

namespace {

// A name fills eight cells of the font: longer names are cut, shorter ones
// padded with blanks (which paint nothing). A name with an extension (a
// module of another format than MOD) keeps its extension, its base cut
// instead ("LONGNAME.XM" -> "LONGN.XM"), so that it is never taken for the
// MOD file of its base. A long name's alias keeps its numeric tail, which
// is all that tells the aliases of one beginning apart ("AMIGAC~1.XM" ->
// "AMI~1.XM", beside "AMI~2.XM").
std::string CellText(std::string_view name) {
  const size_t dot = name.find('.');
  if (name.size() <= 8 || dot == std::string_view::npos || name.size() - dot > 4) {
    std::string text(name.substr(0, 8));
    text.resize(8, ' ');
    return text;
  }
  const std::string_view ext = name.substr(dot);
  const std::string_view base = name.substr(0, dot);
  const size_t room = 8 - ext.size();
  if (base.size() <= room) return std::string(base) + std::string(ext);
  const size_t tilde = base.rfind('~');
  const bool aliasTail = tilde != std::string_view::npos && tilde + 1 < base.size() &&
                         base.find_first_not_of("0123456789", tilde + 1) == std::string_view::npos;
  const std::string_view tail = aliasTail && base.size() - tilde < room ? base.substr(tilde) : std::string_view{};
  return std::string(base.substr(0, room - tail.size())) + std::string(tail) + std::string(ext);
}

void DrawCellName(Toolkit& s, int cell, std::string_view name, int colour) {
  const ButtonRect& r = s.hitRects[cell];
  const std::string text = CellText(name);
  int x = r.x1 + 6, y = r.y1 + 4;
  DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, text, x, y, 8, 0, colour);
}

// The six lines of the sunken inner border of a tagged cell; untagging
// paints the same lines in the face colour.
void DrawTagBorder(Toolkit& s, int cell, bool tagged) {
  const ButtonRect& r = s.hitRects[cell];
  const int dark = tagged ? 0 : 15, light = tagged ? 7 : 15;
  DrawLine(s, r.x1 + 1, r.y1 + 1, r.x2 - 2, r.y1 + 1, dark);
  DrawLine(s, r.x1 + 2, r.y1 + 2, r.x2 - 2, r.y1 + 2, dark);
  DrawLine(s, r.x1 + 1, r.y1 + 1, r.x1 + 1, r.y2, dark);
  DrawLine(s, r.x1 + 2, r.y1 + 2, r.x1 + 2, r.y2, dark);
  DrawLine(s, r.x1, r.y2, r.x2, r.y2, light);
  DrawLine(s, r.x2, r.y1, r.x2, r.y2, light);
}

void DrawGapLines(Toolkit& s) {
  for (int r = 2; r <= 12; ++r) {
    const int t = 28 + 27 * (r - 1);
    DrawLine(s, 6, t, 633, t, 0);
    DrawLine(s, 6, t + 1, 633, t + 1, 0);
  }
}

}  // namespace

void DrawFileGrid(Toolkit& s) {
  FillBox(s, 1, 25, 639, 357, 15);
  DrawBevel(s, 1, 25, 639, 357, 7, 0);
  DrawBevel(s, 6, 30, 634, 352, 7, 0);
  for (int r = 1; r <= 12; ++r) {
    const int t = 28 + 27 * (r - 1);
    if (r > 1) {
      DrawLine(s, 6, t, 633, t, 0);
      DrawLine(s, 6, t + 1, 633, t + 1, 0);
    }
    DrawLine(s, 6, t + 2, 633, t + 2, 7);  // the top edge of the row's cells
  }
  for (int c = 1; c <= 7; ++c) {
    for (int dx = 1; dx <= 3; ++dx) DrawLine(s, 79 * c + dx, 30, 79 * c + dx, 352, 0);
    DrawLine(s, 79 * c + 4, 30, 79 * c + 4, 352, 7);  // the next column's left edge
  }
  DrawLine(s, 633, 30, 633, 352, 0);
  // The horizontal gaps again, so that they run unbroken over the vertical
  // ones.
  DrawGapLines(s);
}

void SetStartupPalette(Toolkit& s) {
  SetPaletteEntry(s, 0, PaletteValue(0, 0, 33));
  SetPaletteEntry(s, 15, PaletteValue(45, 50, 55));
  SetPaletteEntry(s, 11, PaletteValue(60, 0, 0));
  SetPaletteEntry(s, 7, PaletteValue(63, 63, 63));
}

// The frame does not show the path it is given.
void DrawMainFrame(State& s, std::string_view /*path*/) {
  DrawTitleButton(s, 1, 1);
  DrawFileGrid(s);

  // The program's name box.
  FillBox(s, 500, 0, 638, 20, 15);
  DrawBevel(s, 503, 3, 635, 17, 7, 0);
  {
    int x = 509, y = 7;
    DrawText8(s, "Q", x, y, 7, 0, 4);
    x = 517;
    y = 7;
    DrawText8(s, "uib-Ma-Dunk v1.3", x, y, 7, 0, 0);
  }

  DrawSettingsPanel(s, false);

  PlaceButton(s, 1, 360, std::string(1, '\x1b'));
  PlaceButton(s, 35, 360, std::string(1, '\x1a'));
  PlaceButton(s, 1, 400, "Play Song");
  PlaceButton(s, 95, 400, "Change Directory");
  PlaceButton(s, 245, 400, "Setup");
  PlaceButton(s, 308, 400, "Help");
  PlaceButton(s, 365, 400, "Quit");
  PlaceButton(s, 1, 450, "New background tune");
}

void DrawEmptyCell(Toolkit& s, int cell) {
  const ButtonRect& r = s.hitRects[cell];
  FillBox(s, r.x1 + 1, r.y1 + 1, r.x2, r.y2, 15);
}

void DrawUntaggedCell(Toolkit& s, int cell, std::string_view name) {
  DrawEmptyCell(s, cell);
  DrawCellName(s, cell, name, 6);
}

void DrawTaggedCell(Toolkit& s, int cell, std::string_view name) {
  DrawEmptyCell(s, cell);
  DrawTagBorder(s, cell, true);
  DrawCellName(s, cell, name, 11);
}

void PaintTagged(Toolkit& s, int cell, std::string_view name) {
  DrawTagBorder(s, cell, true);
  DrawCellName(s, cell, name, 11);
}

void PaintUntagged(Toolkit& s, int cell, std::string_view name) {
  DrawTagBorder(s, cell, false);
  DrawCellName(s, cell, name, 6);
}

}  // namespace quib
