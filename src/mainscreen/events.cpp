// The main screen's event loop: it keeps the background music going, draws
// the page of file names that holds its cursor, and hands every single left
// click to DispatchClick, which finds what was hit, runs its action and
// says what the loop must do next.
#include "mainscreen/events.h"

#include <algorithm>
#include <string>

#include "catalogue/modinfo.h"
#include "catalogue/scan.h"
#include "dosio/strings.h"
#include "flow/playoff.h"
#include "flow/state.h"
#include "mainscreen/directory.h"
#include "mainscreen/layout.h"
#include "mainscreen/windows.h"
#include "music/music.h"
#include "settings/dialog.h"
#include "sfx/sfx.h"
#include "toolkit/buttons.h"
#include "toolkit/display.h"
#include "toolkit/input.h"
#include "toolkit/text.h"

namespace quib {

namespace {

constexpr int kPageSize = 96;

int Clamp(int cursor, int count) { return std::max(1, std::min(cursor, std::max(count, 1))); }

// The grid cell under (x, y): the column from the x range of the cells of
// row 1, the row from the y range of the cells of column 1.
bool HitCell(const State& s, int x, int y, int& column, int& row) {
  column = row = 0;
  for (int c = 1; c <= 8; ++c) {
    const ButtonRect& r = s.hitRects[12 * (c - 1) + 1];
    if (x >= r.x1 && x <= r.x2) column = c;
  }
  for (int r = 1; r <= 12; ++r) {
    const ButtonRect& rect = s.hitRects[r];
    if (y >= rect.y1 && y <= rect.y2) row = r;
  }
  return column != 0 && row != 0;
}

// The tune started shows its number in the tune box, which the tune library
// draws whenever a tune starts.
void NewBackgroundTune(State& s) {
  PlayEffect(s, kEffectClose);
  DrawPressed(s, kHitNewTune);
  NextTune(s);
  DrawReleased(s, kHitNewTune);
  PlayEffect(s, kEffectClose);
}

// A click on the file cell `cell` (1-96), file `k`: tags an untagged file
// (reading its header for the Title box), untags a tagged one. A cell
// without a file reads nothing and changes nothing.
void ToggleTag(State& s, int cell, int k) {
  if (IsTagged(s, k)) {
    PaintUntagged(s, cell, s.modList[k]);
    SetTagged(s, k, false);
    PlayEffect(s, kEffectClose);
    return;
  }
  if (!ReadModInfo(s, k)) return;
  PlayEffect(s, kEffectOpen);
  PaintTagged(s, cell, s.modList[k]);
  SetTagged(s, k, true);
  ShowTaggedInWindowTitle(s, k);
}

// A page arrow: pressed, its sound (whether or not the page can turn),
// released; `turns` says whether there is a page to go to.
ClickOutcome PageArrow(State& s, int entry, bool turns, ClickOutcome outcome) {
  DrawPressed(s, entry);
  PlayEffect(s, kEffectClose);
  HidePointer(s);
  DrawReleased(s, entry);
  ShowPointer(s);
  return turns ? outcome : ClickOutcome::None;
}

// The buttons' actions, tried in this order; the rectangles do not overlap.
ClickOutcome PressButton(State& s, int x, int y) {
  const int page = s.pageNumber;
  if (PointInRect(s, x, y, kHitNewTune)) {
    NewBackgroundTune(s);
  } else if (PointInRect(s, x, y, kHitPlaySong)) {
    DrawPressed(s, kHitPlaySong);
    return ClickOutcome::Play;
  } else if (PointInRect(s, x, y, kHitChangeDirectory)) {
    DrawPressed(s, kHitChangeDirectory);
    const DirectoryOutcome outcome = DirectoryDialog(s);
    DrawReleased(s, kHitChangeDirectory);
    // A new directory: back to the main loop with the pointer hidden; the
    // loop shows it again before the next showing of the screen.
    if (outcome == DirectoryOutcome::Changed) return ClickOutcome::Rescan;
  } else if (PointInRect(s, x, y, kHitNameBox)) {
    ShowAboutWindow(s);
  } else if (PointInRect(s, x, y, kHitQuit)) {
    return ClickOutcome::Quit;
  } else if (PointInRect(s, x, y, kHitSetup)) {
    PlayEffect(s, kEffectOpen);
    ChangeSettings(s, s.configFile);
    PlayEffect(s, kEffectClose);
  } else if (PointInRect(s, x, y, kHitPreviousPage)) {
    return PageArrow(s, kHitPreviousPage, page > 0, ClickOutcome::PreviousPage);
  } else if (PointInRect(s, x, y, kHitNextPage)) {
    return PageArrow(s, kHitNextPage, kPageSize * page + kPageSize < s.fileCount, ClickOutcome::NextPage);
  } else if (PointInRect(s, x, y, kHitTitle)) {
    ShowFileInfoWindow(s, x, y);
  } else if (PointInRect(s, x, y, kHitHelp)) {
    ShowHelpWindow(s);
  }
  return ClickOutcome::None;
}

// "Play Song": a play run of the tagged files ends the program; with none
// tagged it comes back, and so does the button.
void PlaySong(State& s) {
  StartPlayRun(s);
  DrawReleased(s, kHitPlaySong);
  ShowPointer(s);
}

}  // namespace

void DrawPage(State& s, int cursor) {
  HidePointer(s);
  const int first = kPageSize * ((cursor - 1) / kPageSize);
  for (int i = 1; i <= kPageSize; ++i) {
    const int k = first + i;
    if (k <= s.fileCount) {
      MusicService(s);
      if (IsTagged(s, k))
        DrawTaggedCell(s, i, s.modList[k]);
      else
        DrawUntaggedCell(s, i, s.modList[k]);
    } else {
      DrawEmptyCell(s, i);
    }
  }
  ShowPointer(s);
}

ClickOutcome DispatchClick(State& s, int x, int y) {
  HidePointer(s);
  MusicService(s);
  int column = 0, row = 0;
  const bool cell = HitCell(s, x, y, column, row);
  MusicService(s);

  ClickOutcome outcome = ClickOutcome::None;
  if (cell) {
    const int index = 12 * (column - 1) + row;
    ToggleTag(s, index, kPageSize * s.pageNumber + index);
  } else {
    outcome = PressButton(s, x, y);
    // These leave the pointer hidden: what comes next draws first.
    if (outcome == ClickOutcome::Play || outcome == ClickOutcome::Rescan || outcome == ClickOutcome::Quit)
      return outcome;
  }
  ShowPointer(s);
  return outcome;
}

MainScreenOutcome RunMainScreen(State& s) {
  // A cursor carried in from a play run may lie on a later page: the page
  // number follows it, so that a click tags the file that is shown.
  int cursor = Clamp(s.cursorIndex > 0 ? s.cursorIndex : 1, s.fileCount);
  s.pageNumber = (cursor - 1) / kPageSize;
  DrawPage(s, cursor);

  for (;;) {
    MusicService(s);
    int left = 0, right = 0;
    GetPresses(s, left, right);
    ClickOutcome outcome = ClickOutcome::None;
    if (left == 1) {
      int x = 0, y = 0;
      GetPointerPos(s, x, y);
      outcome = DispatchClick(s, x, y);
    }
    switch (outcome) {
      case ClickOutcome::NextPage:
      case ClickOutcome::PreviousPage: {
        const int step = outcome == ClickOutcome::NextPage ? 1 : -1;
        s.pageNumber += step;
        cursor = Clamp(cursor + step * kPageSize, s.fileCount);
        DrawPage(s, cursor);
        MusicService(s);
        continue;
      }
      case ClickOutcome::Play:
        PlaySong(s);
        break;
      case ClickOutcome::Rescan:
        return MainScreenOutcome::Rescan;
      case ClickOutcome::Quit:
        return MainScreenOutcome::Quit;
      case ClickOutcome::None:
        break;
    }
    MusicService(s);
    const std::string key = GetKeyString(s);
    if (key == "\x1b") return MainScreenOutcome::Quit;
    // Every other key, ordinary or extended, is ignored.
  }
}

}  // namespace quib
