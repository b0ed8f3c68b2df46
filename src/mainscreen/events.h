// The main screen's event loop and hit-testing.
#pragma once

namespace quib {

struct State;

// The main screen's part of the run.
struct MainScreenData {
  // The file the main screen puts its cursor on when it is entered: carried
  // over a play run in the resume tail (1-based; 0, the first file, on a
  // fresh start).
  int cursorIndex = 0;
  // The page of 96 files on show (0-based).
  int pageNumber = 0;
};

// Why the main screen returned to the main loop. Playing and the Quit
// button's quitting are acted on where they happen: a play run ends the
// program (or comes back when nothing is tagged), and so does quitting.
enum class MainScreenOutcome {
  Rescan,  // a new MOD directory was accepted; the frame is on the screen
  Quit,    // Esc, or the Quit button (the pointer then hidden, the button pressed)
};

// What a click asks of the main screen's loop.
enum class ClickOutcome {
  None,
  NextPage,
  PreviousPage,
  Play,    // "Play Song" is pressed: start a play run
  Rescan,  // a new MOD directory was accepted
  Quit,    // the Quit button
};

// The whole state, here and below: the main screen opens every dialog of
// the program and keeps the background music going while it waits.
//
// The main screen over the catalogue's files, 12 rows of 8 names a page,
// from the file `cursorIndex` (the first when 0) on its page.
MainScreenOutcome RunMainScreen(State& s);
ClickOutcome DispatchClick(State& s, int x, int y);
// The page that holds file `cursor` (1-based).
void DrawPage(State& s, int cursor);

}  // namespace quib
