// The main screen's event loop: it keeps the background music going, draws
// the page of file names that holds its cursor, and hands every single left
// click to DispatchClick, which finds what was hit and runs its action.
#include "mainscreen/events.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "catalogue/modinfo.h"
#include "dosio/strings.h"
#include "flow/playoff.h"
#include "flow/quib.h"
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

}  // namespace

void DrawPage(State& s) {
  HidePointer(s);
  const int first = kPageSize * ((s.mainCursor - 1) / kPageSize);
  for (int i = 1; i <= kPageSize; ++i) {
    const int k = first + i;
    if (k <= s.fileCount) {
      MusicService(s);
      if (!s.tagList[k].empty())
        DrawTaggedCell(s, i, s.modList[k]);
      else
        DrawUntaggedCell(s, i, s.modList[k]);
    } else {
      DrawEmptyCell(s, i);
    }
  }
  ShowPointer(s);
}

void DispatchClick(State& s, int x, int y, int& page, int count) {
  HidePointer(s);
  MusicService(s);

  int column = 0, row = 0;
  const bool cell = HitCell(s, x, y, column, row);
  const int k = kPageSize * page + 12 * (column - 1) + row;

  s.highestPage = std::max(s.highestPage, page);
  MusicService(s);

  // The actions, tried in this order; the rectangles do not overlap.
  if (PointInRect(s, x, y, kHitNewTune)) {
    PlayEffect(s, kEffectClose);
    DrawPressed(s, kHitNewTune);
    FillBox(s, 174, 455, 190, 469, 15);
    NextTune(s);
    DrawReleased(s, kHitNewTune);
    int tx = 167, ty = 455;
    DrawTextFont(s, s.fontRefs.gfxSeg, s.fontRefs.gfxOff, NumberText(s.tuneNumber - 1), tx, ty, 8, 0, 14);
    PlayEffect(s, kEffectClose);
  } else if (PointInRect(s, x, y, kHitPlaySong)) {
    DrawPressed(s, kHitPlaySong);
    int songIndex = 0, songCount = 0;
    PlayTagged(s, s.cursorIndex, s.tuneNumber, songIndex, songCount, count, s.highestPage);
    DrawReleased(s, kHitPlaySong);
  } else if (PointInRect(s, x, y, kHitChangeDirectory)) {
    DrawPressed(s, kHitChangeDirectory);
    DirectoryDialog(s, s.settings.modPath, s.rescanRequest, s.frameDrawn);
    DrawReleased(s, kHitChangeDirectory);
    // A new directory: back to the main loop with the pointer hidden; the
    // loop shows it again before the next showing of the screen.
    if (s.rescanRequest == 1) return;
  } else if (PointInRect(s, x, y, kHitNameBox)) {
    ShowAboutWindow(s);
  } else if (PointInRect(s, x, y, kHitQuit)) {
    QuitProgram(s);
  } else if (PointInRect(s, x, y, kHitSetup)) {
    PlayEffect(s, kEffectOpen);
    ChangeSettings(s, s.configFile);
    PlayEffect(s, kEffectClose);
  } else if (cell && s.tagMarks[{column, row, page}] == 0) {
    int beyond = 0;
    ReadModInfo(s, k, beyond, count);
    if (beyond == 1) {  // a cell without a file
      ShowPointer(s);
      return;
    }
    PlayEffect(s, kEffectOpen);
    const int index = 12 * (column - 1) + row;
    PaintTagged(s, index, s.modList[k]);
    s.tagList[k] = s.modList[k];
    ShowTaggedInWindowTitle(s, k);
  } else if (cell) {
    const int index = 12 * (column - 1) + row;
    if (k >= 1 && k < static_cast<int>(s.modList.size())) {
      PaintUntagged(s, index, s.modList[k]);
      s.tagList[k].clear();
    }
    PlayEffect(s, kEffectClose);
  } else if (PointInRect(s, x, y, kHitPreviousPage)) {
    DrawPressed(s, kHitPreviousPage);
    if (page > 0) {
      page = page - 1;
      s.pageRequest = 2;
    }
    PlayEffect(s, kEffectClose);
    HidePointer(s);
    DrawReleased(s, kHitPreviousPage);
    ShowPointer(s);
  } else if (PointInRect(s, x, y, kHitNextPage)) {
    DrawPressed(s, kHitNextPage);
    if (kPageSize * page + kPageSize < count) {
      page = page + 1;
      s.pageRequest = 1;
    }
    s.highestPage = std::max(s.highestPage, page);
    PlayEffect(s, kEffectClose);
    HidePointer(s);
    DrawReleased(s, kHitNextPage);
    ShowPointer(s);
  } else if (PointInRect(s, x, y, kHitTitle)) {
    ShowFileInfoWindow(s, x, y);
  } else if (PointInRect(s, x, y, kHitHelp)) {
    ShowHelpWindow(s);
  }

  ShowPointer(s);
  if (cell) {
    int& mark = s.tagMarks[{column, row, page}];
    mark = mark == 0 ? 1 : 0;
  }
}

void RunMainScreen(State& s, int& count, int& state, int& cursorIndex, int& page) {
  state = 0;
  int cursor = cursorIndex < 0 ? -cursorIndex : 1;
  cursor = Clamp(cursor, count);
  // A cursor carried in from a play run may lie on a later page: the page
  // number follows it, so that a click tags the file that is shown.
  page = (cursor - 1) / kPageSize;
  s.highestPage = std::max(s.highestPage, page);
  s.mainCursor = cursor;
  DrawPage(s);

  for (;;) {
    MusicService(s);
    int left = 0, right = 0;
    GetPresses(s, left, right);
    if (left == 1) {
      int x = 0, y = 0;
      GetPointerPos(s, x, y);
      DispatchClick(s, x, y, page, count);
    }
    if (s.pageRequest == 1 || s.pageRequest == 2) {
      cursor += s.pageRequest == 1 ? kPageSize : -kPageSize;
      s.pageRequest = 0;
      cursor = Clamp(cursor, count);
      s.mainCursor = cursor;
      DrawPage(s);
      MusicService(s);
      continue;
    }
    if (s.rescanRequest == 1) return;
    MusicService(s);
    const std::string key = GetKeyString(s);
    if (key.empty()) continue;
    if (key == "\x1b") {
      state = 27;
      cursorIndex = cursor;
      return;
    }
    // Every other key, ordinary or extended, is ignored.
  }
}

}  // namespace quib
