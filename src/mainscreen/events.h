// The main screen's event loop and hit-testing.
#pragma once
#include <string>

namespace quib {

struct State;

// The main screen's part of the run.
struct MainScreenData {
  int cursorIndex = 0;
  int pageNumber = 0;
  int highestPage = 0;
  int pageRequest = 0;
  int rescanRequest = 0;
  int frameDrawn = 0;
  int mainScreenState = 0;
  // The event loop's own cursor: a 1-based file index on the page shown.
  int mainCursor = 1;
};

// The main screen's loop over the `count` files of the list, 12 rows of 8
// names a page, from the cursor -cursorIndex (1 when not negative) on its
// page `page`. Returns after Esc (state 27, cursorIndex the cursor) or for
// a rescan (both as they were).
void RunMainScreen(State& s, int& count, int& state, int& cursorIndex, int& page);
void DispatchClick(State& s, int x, int y, int& page, int count);
void DrawPage(State& s);

}  // namespace quib
